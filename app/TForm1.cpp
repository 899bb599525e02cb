/*
 * Runs the album's main window: it builds the controls in code and keeps the photo list, side
 * panel and status bar in step with the album's photos. Controls are built before FormCreate puts
 * settings into them, the first show completes the set-up, and an album named on the command line
 * is loaded later by a timer. Edits go straight into Photos and set AlbumModified, which is
 * checked before the album is emptied or the window closes. Photos, the rows of LV2 and the
 * entries of ImageList2 share one index, so they must be removed and exchanged together.
 */
#include "app/TForm1.h"

#include "album/AlbumModel.h"
#include "album/AppState.h"
#include "album/BalloonTip.h"
#include "album/ExifInfo.h"
#include "album/FileAssociation.h"
#include "platform/Folders.h"
#include "album/MainServices.h"
#include "platform/MessageBox.h"
#include "platform/Registry.h"
#include "platform/ListRows.h"
#include "album/Settings.h"
#include "album/kdStatusBar.h"
#include "album/qzPlayer.h"
#include "imaging/kdImageText.h"
#include "scenes/SceneDataFiles.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

TForm1* Form1 = nullptr;

namespace {
// Also read by SizeProgressBar, which places the progress bar to the right of their sum, 560.
constexpr int kPanelWidths[] = {200, 280, 80};
const QString kDescriptionHint = QStringLiteral("\r\nEnter the photo text description");
} // namespace

TForm1::TForm1(const QStringList& arguments, QWidget* parent) : QMainWindow(parent), args(arguments)
{
    setObjectName(QStringLiteral("Form1"));
    // Must come before FormCreate, which ticks menu entries, sets the icon size and writes to the
    // status bar.
    BuildControls();
    FormCreate();
    // The scene data files report their photos on the main progress bar.
    SceneFileHooks().Progress = [this](int done, int total) {
        // Also true for 0 of 0, so a job with nothing to do leaves no bar behind.
        if (done >= total)
            HideProgress();
        else
            ShowProgress(done, total);
        // Lets the bar repaint while the caller is still at work; waiting input and timers are
        // handled here too.
        QCoreApplication::processEvents();
    };
    // The forms this window opens report long work on its progress bar.
    MainWindowProgress().Show = [this](int done, int total) { ShowProgress(done, total); };
    MainWindowProgress().Hide = [this] { HideProgress(); };
}

TForm1::~TForm1()
{
    HideBalloonTip();
    if (Form1 == this)
        Form1 = nullptr;
    // These callbacks hold a pointer to this window, so they are removed before it goes.
    SceneFileHooks().Progress = nullptr;
    MainWindowProgress() = {};
    FormDestroy();
}

QToolButton* TForm1::InsertToolButton(const QString& name, const QString& caption, QToolButton* before)
{
    auto* button = new QToolButton(ToolBar1);
    button->setObjectName(name);
    button->setText(caption);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // Stays null when the given button is not on the tool bar, and insertWidget then appends the
    // new button at the end.
    QAction* at = nullptr;
    for (QAction* action : ToolBar1->actions())
        if (ToolBar1->widgetForAction(action) == before)
            at = action;
    ToolBar1->insertWidget(at, button);
    return button;
}

void TForm1::BuildControls()
{
    // Tool bar: only the commands that exist so far.
    ToolBar1 = addToolBar(QStringLiteral("ToolBar1"));
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    auto addButton = [this](const QString& name, const QString& caption) {
        auto* button = new QToolButton(ToolBar1);
        button->setObjectName(name);
        button->setText(caption);
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        ToolBar1->addWidget(button);
        return button;
    };
    ToolButton1 = addButton(QStringLiteral("ToolButton1"), QStringLiteral("New"));
    ToolButton2 = addButton(QStringLiteral("ToolButton2"), QStringLiteral("Open"));
    ToolButton3 = addButton(QStringLiteral("ToolButton3"), QStringLiteral("Save"));
    ToolBar1->addSeparator();
    ToolButton4 = addButton(QStringLiteral("ToolButton4"), QStringLiteral("Add"));
    ToolButton5 = addButton(QStringLiteral("ToolButton5"), QStringLiteral("Remove"));
    ToolButton7 = addButton(QStringLiteral("ToolButton7"), QStringLiteral("Up"));
    ToolButton8 = addButton(QStringLiteral("ToolButton8"), QStringLiteral("Down"));
    connect(ToolButton5, &QToolButton::clicked, this, [this] {
        HideBalloonTip();
        RemoveSelectedPhotos();
    });
    connect(ToolButton7, &QToolButton::clicked, this, [this] {
        HideBalloonTip();
        ToolButton7Click();
    });
    connect(ToolButton8, &QToolButton::clicked, this, [this] {
        HideBalloonTip();
        ToolButton8Click();
    });

    BuildAlbumCommands();

    BuildGeneratorCommands();
    BuildScannerCommands();
    // Help menu with the spoken-tip switch.
    H1 = menuBar()->addMenu(QStringLiteral("&Help"));
    H1->setObjectName(QStringLiteral("H1"));
    N117 = H1->addAction(QStringLiteral("启用语音提示"));
    N117->setObjectName(QStringLiteral("N117"));
    connect(H1, &QMenu::aboutToShow, this, &TForm1::H1Click);
    connect(N117, &QAction::triggered, this, &TForm1::N117Click);

    // Side panel with the selected photo's fields, and the photo list.
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("Splitter1"));
    Panel1 = new QWidget(splitter);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto* form = new QFormLayout(Panel1);
    Edit1 = new QLineEdit(Panel1);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setMaxLength(30);
    Edit2 = new QLineEdit(Panel1);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setMaxLength(20);
    Edit3 = new QLineEdit(Panel1);
    Edit3->setObjectName(QStringLiteral("Edit3"));
    Memo1 = new QPlainTextEdit(Panel1);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    // The hint stands in the empty memo and never becomes the description.
    Memo1->setPlaceholderText(kDescriptionHint.trimmed());
    SpinEdit1 = new QSpinBox(Panel1);
    SpinEdit1->setObjectName(QStringLiteral("SpinEdit1"));
    SpinEdit1->setRange(-6000, 6000);
    SpinEdit1->setPrefix(QStringLiteral("相片显示时间延长: "));
    SpinEdit1->setSuffix(QStringLiteral(" 秒"));
    // Shares a row with SpeedButton4, and FillPhotoPanel shows exactly one of them: this label for
    // a photo without sound, the button for one with sound.
    Waves = new QLabel(QStringLiteral("无"), Panel1);
    Waves->setObjectName(QStringLiteral("Waves"));
    SpeedButton4 = new QToolButton(Panel1);
    SpeedButton4->setObjectName(QStringLiteral("SpeedButton4"));
    SpeedButton4->setText(QStringLiteral("播放声音"));
    SpeedButton4->hide();
    auto* soundRow = new QHBoxLayout;
    soundRow->addWidget(Waves);
    soundRow->addWidget(SpeedButton4);
    soundRow->addStretch();
    form->addRow(QStringLiteral("Name:"), Edit1);
    form->addRow(QStringLiteral("Photographer:"), Edit2);
    form->addRow(QStringLiteral("Shooting time:"), Edit3);
    form->addRow(QStringLiteral("Description:"), Memo1);
    form->addRow(SpinEdit1);
    form->addRow(QStringLiteral("Sound:"), soundRow);

    LV2 = new QListWidget(splitter);
    LV2->setObjectName(QStringLiteral("LV2"));
    LV2->setViewMode(QListView::IconMode);
    LV2->setSelectionMode(QAbstractItemView::ExtendedSelection);
    LV2->setMovement(QListView::Static);
    LV2->setResizeMode(QListView::Adjust);
    LV2->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({300, 700});
    setCentralWidget(splitter);

    listLayout = new QTimer(this);
    listLayout->setSingleShot(true);
    // With a zero interval it fires once control is back in the event loop. Starting it again
    // before then only restarts it, so several exchanges in a row cost one layout.
    listLayout->setInterval(0);
    connect(listLayout, &QTimer::timeout, LV2, &QListWidget::doItemsLayout);

    connect(LV2, &QListWidget::itemSelectionChanged, this, &TForm1::LV2SelectItem);
    // Also sent when code changes a caption or an icon, which is why code here blocks the list's
    // signals or ItemRenamed compares the text.
    connect(LV2, &QListWidget::itemChanged, this, &TForm1::ItemRenamed);
    // textEdited reports only the user's typing, so FillPhotoPanel may set these two fields
    // freely. The memo and the spin box below also report changes made by code, and fillingPanel
    // guards their handlers.
    connect(Edit1, &QLineEdit::textEdited, this, &TForm1::PhotoNameEdited);
    connect(Edit2, &QLineEdit::textEdited, this, &TForm1::PhotographerEdited);
    connect(Memo1, &QPlainTextEdit::textChanged, this, &TForm1::DescriptionEdited);
    connect(SpinEdit1, &QSpinBox::valueChanged, this, &TForm1::DisplayTimeEdited);

    // Status bar with its three panels and the progress bar inside it.
    kdStb = new TkdStatusBar(this);
    // Panel 0 shows what the program is doing and panel 1 the number of photos.
    for (int width : kPanelWidths)
        kdStb->AddPanel(width);
    PB = new QProgressBar(kdStb);
    PB->setObjectName(QStringLiteral("PB"));
    PB->setTextVisible(false);
    PB->hide();
    kdStb->setMinimumHeight(kdStb->sizeHint().height());
    auto* bottom = new QStatusBar(this);
    bottom->setSizeGripEnabled(false);
    bottom->addWidget(kdStb, 1);
    setStatusBar(bottom);

    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setInterval(200);
    Timer2->setSingleShot(true);
    connect(Timer2, &QTimer::timeout, this, &TForm1::Timer2Timer);
    Timer3 = new QTimer(this);
    Timer3->setObjectName(QStringLiteral("Timer3"));
    Timer3->setInterval(5000);
    connect(Timer3, &QTimer::timeout, this, &TForm1::Timer3Timer);

    // Commands of the other parts of the window, now that every control exists.
    BuildPhotoListCommands();
    BuildCommandsMenu();
    BuildSoundToolCommands();
    BuildVideoToolCommands();
    BuildPhotoEditCommands();
    BuildFrameCommands();
    BuildToolsCommands();
}

void TForm1::FormCreate()
{
    UseSoundTip = ReadRegInt(AppSection, QStringLiteral("UseSoundTip"), 1) != 0;

    SetStartupHeaderDefaults(AlbumHeader);
    PhotoCount = 0;
    JpegQuality = 96;
    ThumbnailSize = 128;
    OptimizeThumbnails = true;
    PrintDpi = 300;
    LV2->setIconSize(QSize(ThumbnailSize, ThumbnailSize));
    // Set after SetStartupHeaderDefaults, so 5 stands whatever the defaults give.
    AlbumHeader.SecondsPerPhoto = 5;

    WriteRegString(QString(), QStringLiteral("Path"), QCoreApplication::applicationFilePath());
    // Dropped picture files are added as by the Add command.
    setAcceptDrops(true);

    // The outside image editor announces itself in its own key.
    Registry registry(RegRoot::HKEY_CURRENT_USER);
    QString editor;
    if (registry.OpenKeyReadOnly(QStringLiteral("\\Software\\Quorvel图像处理系统\\Path")))
        editor = registry.ReadString(QStringLiteral("AppEXE"));
    // The tag is 1 only when the stored path names a file that is really there, so an editor since
    // removed counts as absent.
    ImageEditorTag = !editor.isEmpty() && QFileInfo(editor).isFile() ? 1 : 0;
    ToolButton19->setProperty("Tag", ImageEditorTag);

    // PlaySoundTip uses the player without testing it, so it must exist before the tour timer or
    // the Help menu can ask for a sound.
    player = std::make_unique<TqzPlayer>();

    // Settings folder: local application data, else the temporary folder, else
    // the program's own folder.
    QString folder;
    // Each candidate is judged by whether the folder exists afterwards, not by the result of
    // mkpath. The subfolder name is appended directly, so the path before it has to end in a
    // slash.
    if (GetSpecialFolderPath(28, folder)) {
        folder += QStringLiteral("qzalbum/");
        QDir().mkpath(folder);
    }
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        GetTempFolder(folder);
        folder += QStringLiteral("qzalbum/");
        QDir().mkpath(folder);
        if (!QFileInfo(folder).isDir())
            folder = ProgramFolder();
    }
    SettingsFolder = folder;

    // Read only now because the file lies in the folder just chosen. Each scaling option has two
    // controls, which must be ticked alike.
    const QString ini = SettingsFolder + QStringLiteral("qzalbum.ini");
    AutoScalePhoto = ReadIniInt(AppSection, QStringLiteral("AutoScalePhoto"), 1, ini) != 0;
    N130->setChecked(AutoScalePhoto);
    N135->setChecked(AutoScalePhoto);
    ScaleFor2160P = ReadIniInt(AppSection, QStringLiteral("ScaleFor2160P"), 0, ini) != 0;
    Scale2160P1->setChecked(ScaleFor2160P);
    Scale2160P2->setChecked(ScaleFor2160P);
    // The setting is in megabytes: 30 gives 31457280 bytes. The cast comes before the
    // multiplication because 2048 or more would overflow an int.
    MinDiskFreeBytes = static_cast<std::int64_t>(ReadRegInt(AppSection, QStringLiteral("Min_DiskSize"), 30)) * 1048576;
    AlwaysNewSprinkleTex = ReadRegInt(AppSection, QStringLiteral("AlwaysNewSprinkleTex"), 1) != 0;

    updateFonts();
    ShowCount();
    kdStb->SetPanelText(0, QStringLiteral("Ready"));
    // No photo is selected yet, so the fields start empty and disabled.
    FillPhotoPanel(-1);
}

void TForm1::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Show events come again whenever the window is hidden and shown; the flag keeps the set-up to
    // the first one.
    if (!formShown) {
        formShown = true;
        FormShow();
    }
}

void TForm1::FormShow()
{
    // Every activation maximises the window; asked for before it first maps,
    // it comes up maximised, so whatever is placed beside it at the start
    // (the tutorial) is placed against the window as it will stand, however
    // early its first frame is drawn.
    FormActivate();
    // Side panel decoration: a vertical gradient from the button-face colour.
    const QColor face = palette().color(QPalette::Button);
    QLinearGradient gradient(0, 0, 0, 1);
    // In object mode the coordinates run from 0 to 1 over the area painted, so the gradient
    // follows the panel's height.
    gradient.setCoordinateMode(QGradient::ObjectMode);
    gradient.setColorAt(0, face.lighter(112));
    gradient.setColorAt(1, face.darker(108));
    QPalette pal = Panel1->palette();
    pal.setBrush(QPalette::Window, gradient);
    Panel1->setPalette(pal);
    Panel1->setAutoFillBackground(true);

    const QDateTime now = QDateTime::currentDateTime();
    // Month and day are not padded, as in 2024-3-7 09:05:02. The text stands until FillPhotoPanel
    // next fills or clears the field.
    Edit3->setText(QStringLiteral("%1-%2-%3 %4")
                       .arg(now.date().year())
                       .arg(now.date().month())
                       .arg(now.date().day())
                       .arg(now.time().toString(QStringLiteral("hh:mm:ss"))));

    // The disk folders open at the user's home folder.
    if (DirTree1)
        DirTree1->scrollTo(DirTree1->currentIndex(), QAbstractItemView::PositionAtTop);

    SizeProgressBar();
    PrintLeft = 20;
    PrintTop = 20;
    setWindowTitle(QStringLiteral("Quorvel Photo Album"));

    RegisterAlbumFileType(QCoreApplication::applicationFilePath());

    // Entry 0 is the program itself, so 1 is the first real argument. Loading waits for Timer2,
    // which lets the window appear first.
    if (args.size() > 1 && QFileInfo(args.at(1)).isFile())
        Timer2->start();

    // From now on text layers are cropped to their ink.
    CropTextLayers = true;

    SprinkleClipboardFormat = QStringLiteral("qzAlbum_Sprinkle");
    // FormClose deletes the reader and sets the pointer back to null, which this test relies on.
    if (!ExifReader)
        ExifReader = new TExifInfo;
    Timer3->start(5000);

    // The tutorial opens with the program until the user unticks "Show at startup".
    if (ReadRegInt(AppSection, QStringLiteral("ShowQickHelpNew"), 1) != 0)
        ShowTutorialAtStart();
}

void TForm1::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // The event comes both on gaining and on losing activation; only gaining it counts here.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

void TForm1::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    SizeProgressBar();
}

void TForm1::SizeProgressBar()
{
    // Returns early when the controls do not exist yet, since a resize may arrive while the window
    // is being built.
    if (!PB || !kdStb)
        return;
    int left = 0;
    for (int width : kPanelWidths)
        left += width;
    left += 4;
    // The bar begins at 200 + 280 + 80 + 4 = 564. In a status bar 1000 wide it gets 1000 - 564 - 4
    // = 432; when there is no room the width stops at 0 rather than going negative.
    PB->setGeometry(left, 3, qMax(0, kdStb->width() - left - 4), qMax(8, kdStb->height() - 6));
}

void TForm1::Timer2Timer()
{
    Timer2->stop();
    kdStb->SetPanelText(0, QStringLiteral("Loading Album ..."));
    // Paints the message before loading occupies this thread.
    QCoreApplication::processEvents();
    if (args.size() > 1)
        LoadAlbumFromfile(args.at(1));  // a failure shows no message here
    kdStb->SetPanelText(0, QStringLiteral("Ready"));
}

void TForm1::closeEvent(QCloseEvent* event)
{
    // A refusal, such as Cancel at the save question, leaves the window open with its album.
    if (!FormClose()) {
        event->ignore();
        return;
    }
    event->accept();
    // The program ends with its main window: the windows of its own that may
    // still be open (the tutorial, a tip) close with it, and the event loop
    // ends even if one of them would not.
    mainWindowClosed = true;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* w : windows)
        if (w != this && w->isVisible())
            w->close();
    QCoreApplication::quit();
}

bool TForm1::FormClose()
{
    // Comes first, since it may be refused: the sound and temporary files must not be deleted
    // while the album stays open.
    if (!NewAlbum())
        return false;
    for (const QString& file : std::as_const(RecordedSoundFiles))
        if (QFileInfo::exists(file))
            QFile::remove(file);
    DeleteRegisteredTempFiles();
    HideBalloonTip();
    delete ExifReader;
    ExifReader = nullptr;
    return true;
}

bool TForm1::NewAlbum()
{
    if (!AlbumMayGo(QStringLiteral("Do you want to save the changes to the album?")))
        return false;
    CancelThumbnails();
    NewAlbumModel();
    LV2->clear();
    ImageList2.clear();
    ShowCount();
    // Clearing the list reports no selection change, so the panel is refreshed by hand.
    // SelectedIndex now gives -1, which empties and disables the fields.
    LV2SelectItem();
    return true;
}

bool TForm1::AlbumMayGo(const QString& question)
{
    // An unchanged album goes without a question. For a changed one, only No or a successful save
    // gives true.
    if (!AlbumModified)
        return true;
    // Escape and the box's close button answer Cancel: a user stepping back
    // from the question never loses the album's changes.
    switch (ShowMessage(this, question, MsgIcon::Question, MsgButtons::YesNoCancel)) {
    case MsgResult::Yes:
        // A failed or cancelled save keeps the album rather than emptying it unsaved.
        return SaveCommand();
    case MsgResult::No:
        return true;
    default:
        return false;
    }
}

void TForm1::CloseAlbum()
{
    // Unlike NewAlbum this asks nothing, so a caller that must protect unsaved changes has to call
    // AlbumMayGo first.
    CancelThumbnails();
    CloseAlbumModel();
    LV2->clear();
    ImageList2.clear();
    ShowCount();
    LV2SelectItem();
}

void TForm1::ShowCount()
{
    kdStb->SetPanelText(1, QStringLiteral("A total of %1 photos").arg(PhotoCount));
}

bool TForm1::RemoveImage(int index, bool updateList)
{
    // The photo goes first, and when that fails the list is left as it was. With updateList false
    // the caller has to bring the rows and ImageList2 into step itself.
    if (!RemovePhoto(index))
        return false;
    if (updateList) {
        // Keeps the selection handler from running between the removals; the caller refreshes the
        // panel afterwards.
        QSignalBlocker block(LV2);
        // takeItem only detaches the item and passes its ownership on, so it is deleted here.
        delete LV2->takeItem(index);
        if (index >= 0 && index < ImageList2.size())
            ImageList2.removeAt(index);
    }
    return true;
}

void TForm1::RemoveSelectedPhotos()
{
    if (LV2->selectedItems().isEmpty()) {
        ShowMessage(this, QStringLiteral("Please select the photo to be removed."), MsgIcon::Information);
        return;
    }
    RemoveSelectedRowsThrough(LV2, [this](int row) { return RemoveImage(row, true); });
    // RemoveImage blocked the list's signals, so the panel is brought up to date once, after the
    // last removal.
    LV2SelectItem();
    kdStb->SetPanelText(0, QStringLiteral("Ready"));
    ShowCount();
    AlbumModified = true;
}

int TForm1::SelectedIndex() const
{
    // Gives the lowest selected row: with rows 2 and 5 selected it returns 2. The side panel and
    // the move commands act on that photo alone.
    for (int i = 0; i < LV2->count(); ++i)
        if (LV2->item(i)->isSelected())
            return i;
    return -1;
}

void TForm1::ExchangeRows(int a, int b)
{
    // Both indexes must be valid rows, as the items below are used without a test.
    ExchangePhotos(a, b);
    // Otherwise setText would call ItemRenamed halfway through the exchange.
    QSignalBlocker block(LV2);
    QListWidgetItem* itemA = LV2->item(a);
    QListWidgetItem* itemB = LV2->item(b);
    // The items stay in their rows and only captions and icons change places, so the selection
    // does not move with the photo; MoveSelectedPhoto sets it anew.
    const QString textA = itemA->text();
    const QIcon iconA = itemA->icon();
    itemA->setText(itemB->text());
    itemA->setIcon(itemB->icon());
    itemB->setText(textA);
    itemB->setIcon(iconA);
    if (a < ImageList2.size() && b < ImageList2.size())
        ImageList2.swapItemsAt(a, b);
    // The rows keep the places they were laid out at for their old captions;
    // a longer caption would run into its neighbours until the list is laid
    // out again, once after a run of moves.
    listLayout->start();
}

void TForm1::ToolButton7Click()
{
    MoveSelectedPhoto(-1);
}

void TForm1::ToolButton8Click()
{
    MoveSelectedPhoto(+1);
}

void TForm1::MoveSelectedPhoto(int step)
{
    const int index = SelectedIndex();
    if (index < 0) {
        ShowMessage(this, QStringLiteral("Please select the photos."), MsgIcon::Information);
        return;
    }
    // On row 0, Up gives -1, which the test below turns down.
    const int target = index + step;
    // The first photo does not move up nor the last one down; the album is
    // marked modified all the same.
    if (target >= 0 && target < PhotoCount && target < LV2->count()) {
        ExchangeRows(index, target);
        // The selection follows the photo, so repeated clicks carry the same one on: Up twice from
        // row 3 ends at row 1. Other selected rows are dropped, or SelectedIndex might pick one of
        // them next.
        LV2->clearSelection();
        LV2->setCurrentRow(target);
        LV2->item(target)->setSelected(true);
    }
    AlbumModified = true;
}

void TForm1::LV2SelectItem()
{
    FillPhotoPanel(SelectedIndex());
}

void TForm1::FillPhotoPanel(int index)
{
    const bool hasPhoto = index >= 0 && index < PhotoCount;
    // Filling the memo and the spin box runs their edit handlers. Without this flag the new photo
    // would be given its text together with the previous photo's display time, and the album would
    // be marked modified just by selecting.
    fillingPanel = true;
    // The fields belong to the selected photo: without one they are emptied
    // and closed, so that nothing typed there is lost unnoticed.
    for (QWidget* field : {static_cast<QWidget*>(Edit1), static_cast<QWidget*>(Edit2),
                           static_cast<QWidget*>(Edit3), static_cast<QWidget*>(Memo1),
                           static_cast<QWidget*>(SpinEdit1)})
        field->setEnabled(hasPhoto);
    if (!hasPhoto) {
        Edit1->clear();
        Edit2->clear();
        Edit3->clear();
        Memo1->clear();
        SpinEdit1->setValue(0);
        Waves->show();
        SpeedButton4->hide();
        // Both ways out must reset the flag; left set, it would make later edits of the
        // description and display time go unrecorded.
        fillingPanel = false;
        return;
    }
    const TPhotoHeader1& photo = Photos[index];
    Edit1->setText(photo.Name.Get());
    Edit2->setText(photo.Photographer.Get());
    Edit3->setText(QLocale().toString(DateTimeToQt(photo.ShootTime), QLocale::ShortFormat));
    // One stored string holds both the visible description and the extra display time, and the two
    // calls below take out one part each.
    const QString stored = photo.Description.Get();
    Memo1->setPlainText(DescriptionShownText(stored));
    SpinEdit1->setValue(DescriptionExtension(stored));
    Waves->setVisible(!photo.HasSound);
    SpeedButton4->setVisible(photo.HasSound);
    fillingPanel = false;
}

void TForm1::PhotoNameEdited()
{
    const int index = SelectedIndex();
    if (index < 0 || index >= PhotoCount)
        return;
    Photos[index].Name.Set(Edit1->text());
    QSignalBlocker block(LV2);
    // Shows what the record gives back, not what was typed, so list and album agree even if Set
    // does not keep the whole text.
    LV2->item(index)->setText(Photos[index].Name.Get());
    AlbumModified = true;
}

void TForm1::PhotographerEdited()
{
    const int index = SelectedIndex();
    if (index >= 0 && index < PhotoCount) {
        Photos[index].Photographer.Set(Edit2->text());
        AlbumModified = true;
    }
}

void TForm1::DescriptionEdited()
{
    const int index = SelectedIndex();
    if (fillingPanel || index < 0 || index >= PhotoCount)
        return;
    // Text and display time are stored together, so both are passed whichever changed. The last
    // argument is true for an edit of the text and false in DisplayTimeEdited.
    SetPhotoDescription(Photos[index], Memo1->toPlainText(), SpinEdit1->value(), true);
    AlbumModified = true;
}

void TForm1::DisplayTimeEdited()
{
    const int index = SelectedIndex();
    if (fillingPanel || index < 0 || index >= PhotoCount)
        return;
    SetPhotoDescription(Photos[index], Memo1->toPlainText(), SpinEdit1->value(), false);
    AlbumModified = true;
}

void TForm1::ItemRenamed(QListWidgetItem* item)
{
    const int index = LV2->row(item);
    // The list also reports new icons. An unchanged caption returns here, so a thumbnail arriving
    // does not mark the album modified.
    if (index < 0 || index >= PhotoCount || item->text() == Photos[index].Name.Get())
        return;
    Photos[index].Name.Set(item->text());
    AlbumModified = true;
    // Edit1 belongs to the first selected row, so renaming another row leaves it alone. Setting
    // its text here does not come back through PhotoNameEdited, which hears only typing.
    if (index == SelectedIndex()) {
        Edit1->setText(Photos[index].Name.Get());
    }
}

void TForm1::SetYWLPBPos(int, int)
{
    // Taskbar progress needs a taskbar object, which Linux desktops do not offer.
    if (!IsWin7OrLater())
        return;
}

void TForm1::SetYWLPBStatus(unsigned int)
{
    if (!IsWin7OrLater())
        return;
}

bool TForm1::CanShowTips(const QString& tipName, int maxCount)
{
    // The leading :: picks the global function; without it this method would call itself without
    // end.
    return ::CanShowTips(tipName, maxCount);
}

void TForm1::PlaySoundTip(const QString& fileName)
{
    ::PlaySoundTip(*player, fileName);
}

void TForm1::UnregisterTempFile(const QString& fileName)
{
    ::UnregisterTempFile(fileName);
}

void TForm1::ShowTourTip(const QString& tipName, const QString& buttonName, const QString& title,
                         const QString& text, const QString& sound, int nextInterval)
{
    // A tip is given at most three times. Once used up it shows and plays nothing, and the timer
    // keeps its present interval.
    if (!CanShowTips(tipName, 3))
        return;
    if (!buttonName.isEmpty()) {
        // Point at the button's centre; a button not on the tool bar yet leaves
        // the tip at the tool bar's centre.
        int dx = 0;
        int dy = 0;
        if (auto* button = ToolBar1->findChild<QWidget*>(buttonName)) {
            // The button is a child of the tool bar, so both rectangles are in the same
            // coordinates. A button from 100 to 159 on a bar from 0 to 999 gives dx = 129 - 499 =
            // -370, left of the centre.
            const QRect b = button->geometry();
            const QRect t = ToolBar1->rect();
            dx = (b.left() + b.right()) / 2 - (t.left() + t.right()) / 2;
            dy = (b.top() + b.bottom()) / 2 - (t.top() + t.bottom()) / 2;
        }
        ForgetLastBalloonControl();
        ShowBalloonTip(ToolBar1, title, text, dx, dy);
    }
    // Outside the test above, so a tip without a button is spoken only.
    PlaySoundTip(sound);
    // Changing the interval of a running timer starts it afresh, so the next step is looked at
    // this long from now.
    Timer3->setInterval(nextInterval);
}

void TForm1::Timer3Timer()
{
    // The tour does not advance while the user is in another window; it looks again after five
    // seconds.
    if (!isActiveWindow()) {
        Timer3->setInterval(5000);
        return;
    }
    // The tour's next step is kept as a property on the timer, and a property not yet set reads as
    // 0. Starting with no photos, the steps come at once, then at 2, 3 and 6 photos, and the tick
    // after the last one stops the timer.
    int tag = Timer3->property("Tag").toInt();
    auto setTag = [this, &tag](int value) {
        tag = value;
        Timer3->setProperty("Tag", value);
    };
    switch (tag) {
    case 0: {
        // Moves on before looking at the button, so a visible ToolButton31 holds the tour back by
        // one tick only.
        setTag(1);
        auto* admin = ToolBar1->findChild<QWidget*>(QStringLiteral("ToolButton31"));
        if (admin && admin->isVisible())
            return;
        [[fallthrough]];
    }
    case 1:
        // This step is passed either way: with photos already in the album the Add tip is left out
        // and the next case is tried in the same tick.
        setTag(2);
        if (PhotoCount == 0) {
            ShowTourTip(QStringLiteral("ShowAboutAddPic"), QStringLiteral("ToolButton4"), QStringLiteral("Tip"),
                        QStringLiteral("Click on the \"Add\" command, photos can be added to the software."),
                        QStringLiteral("001.mp3"), 5000);
            return;
        }
        [[fallthrough]];
    case 2:
        if (PhotoCount >= 2) {
            // Set whether or not the tip may still be shown, so one that has used up its three
            // times does not block those after it. With too few photos the tag stays, and the step
            // is tried again on the next tick.
            setTag(3);
            ShowTourTip(QStringLiteral("ShowAboutSetPicInfo"), QStringLiteral("ToolButton28"),
                        QStringLiteral("Tips"),
                        QStringLiteral("Click on the \"Build\" command, you can build the album."),
                        QStringLiteral("003.mp3"), 16000);
        }
        return;
    case 3:
        if (PhotoCount >= 3) {
            setTag(4);
            ShowTourTip(QStringLiteral("ShowAboutSetPicOrder"), QString(), QString(), QString(),
                        QStringLiteral("002.mp3"), 26000);
        }
        return;
    case 4:
        if (PhotoCount >= 6) {
            setTag(5);
            ShowTourTip(QStringLiteral("ShowAboutMakeAlbum"), QStringLiteral("ToolButton28"),
                        QStringLiteral("Tips"),
                        QStringLiteral("click on the \"Build\" command, you can build the album."),
                        QStringLiteral("005.mp3"), 5000);
        }
        return;
    default:
        // Reached with tag 5, when no step is left.
        Timer3->stop();
        return;
    }
}

void TForm1::N117Click()
{
    const bool wasOn = UseSoundTip;
    UseSoundTip = !UseSoundTip;
    // Switching the prompts off also ends one that is still being spoken.
    if (wasOn && player->Opened())
        player->Close();
    WriteRegInt(AppSection, QStringLiteral("UseSoundTip"), UseSoundTip ? 1 : 0);
    if (UseSoundTip) {
        // Every tip may be shown its full number of times again.
        DeleteRegSectionValues(QStringLiteral("ToolTips"));
        // Has to follow the change of UseSoundTip, because the global PlaySoundTip refuses while
        // it is off.
        PlaySoundTip(QStringLiteral("000.mp3"));
    }
}

void TForm1::H1Click()
{
    // Names what a click will do, not the present state. It is renewed each time the menu opens,
    // so N117Click need not change it.
    N117->setText(UseSoundTip ? QStringLiteral("Turn off voice prompts") : QStringLiteral("Turn on voice prompts"));
}
