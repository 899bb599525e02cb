// The main window's commands on the selected photos and on its own layout:
// copy, select all, invert selection, refresh, view original, playing a
// photo's sound, printing and page setup, sending a photo through the
// picture-message plug-in, help, and the side panel's layout.
#include "app/TForm1.h"
#include "album/PlayFailure.h"

#include "album/AlbumFile.h"
#include "album/AlbumModel.h"
#include "album/AppState.h"
#include "album/BalloonTip.h"
#include "platform/Bitmap.h"
#include "platform/Folders.h"
#include "platform/JpegImage.h"
#include "platform/MessageBox.h"
#include "album/Settings.h"
#include "album/TForm13.h"
#include "album/TForm6.h"
#include "imaging/kdPrint.h"
#include "album/qzPlayer.h"

#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPrintDialog>
#include <QPrinter>
#include <QSlider>
#include <QSpinBox>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

namespace {

const QString kSelectPhoto = QStringLiteral("Please select a photo.");
// The side panel splitter's width when it is shown.
constexpr int kSplitterWidth = 3;

// Frames a caption while the mouse is pressed on it.
class PressFrame : public QObject {
public:
    using QObject::QObject;

protected:
    // Only labels get the frame; on other watched objects the cast gives null. The base class call
    // hands the event on, so the label still receives its own press and release.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (auto* label = qobject_cast<QLabel*>(watched)) {
            if (event->type() == QEvent::MouseButtonPress)
                label->setFrameStyle(QFrame::Box | QFrame::Plain);
            else if (event->type() == QEvent::MouseButtonRelease)
                label->setFrameStyle(QFrame::NoFrame);
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

// Decodes the photo at an index of Photos into the bitmap for copying, printing and page setup.
// The range check comes first, so a selection of -1 or an index equal to PhotoCount gives false
// before Photos is touched. The && makes decoding run only on bytes that loaded.
bool DecodeAlbumPhoto(int index, Bitmap& bitmap)
{
    if (index < 0 || index >= PhotoCount)
        return false;
    JpegImage jpeg;
    return jpeg.LoadFromBytes(Photos[index].Photo) && jpeg.DecodeUpright(bitmap);
}

// Adds this unit's commands to the menus E1, V1 and F1 and to the tool bar, which must exist by
// then. HelpTopics1 and ViewOriginal2 are only created here; BuildListAndPanelCommands, called
// last, puts them into their menus, so it can't run earlier.
void TForm1::BuildCommandsMenu()
{
    // Makes an action owned by the form, so it lives as long as the window whichever menu shows
    // it. The handler parameter is auto so that it takes a pointer to any of the form's click
    // methods.
    auto command = [this](const QString& name, const QString& caption, auto handler) {
        auto* action = new QAction(caption, this);
        action->setObjectName(name);
        connect(action, &QAction::triggered, this, handler);
        return action;
    };

    // Edit menu.
    E1->addSeparator();
    Copy1 = command(QStringLiteral("Copy1"), QStringLiteral("&Copy"), &TForm1::Copy1Click);
    E1->addAction(Copy1);
    E1->addSeparator();
    SelectAll1 = command(QStringLiteral("SelectAll1"), QStringLiteral("&Select &all"), &TForm1::SelectAll1Click);
    E1->addAction(SelectAll1);
    InvertSelection1 = command(QStringLiteral("InvertSelection1"), QStringLiteral("&Invert selection"),
                               &TForm1::InvertSelection1Click);
    E1->addAction(InvertSelection1);
    connect(E1, &QMenu::aboutToShow, this, &TForm1::E1Click);

    // View menu: refresh, the full-size viewer and the layout.
    V1->addSeparator();
    Refresh1 = command(QStringLiteral("Refresh1"), QStringLiteral("&Refresh"), &TForm1::Refresh1Click);
    V1->addAction(Refresh1);
    ViewOriginal1 = command(QStringLiteral("ViewOriginal1"), QStringLiteral("&View original image"),
                            &TForm1::ViewOriginal1Click);
    V1->addAction(ViewOriginal1);
    V1->addSeparator();
    // An action group is exclusive by default, so checking one layout item unchecks the other.
    auto* layouts = new QActionGroup(this);
    AlbumOnly1 = command(QStringLiteral("AlbumOnly1"), QStringLiteral("仅显示相册(&A)"), &TForm1::AlbumOnly1Click);
    AlbumAndFolders1 = command(QStringLiteral("AlbumAndFolders1"), QStringLiteral("显示相册及磁盘目录(&D)"),
                               &TForm1::AlbumAndFolders1Click);
    for (QAction* item : {AlbumOnly1, AlbumAndFolders1}) {
        item->setCheckable(true);
        layouts->addAction(item);
        V1->addAction(item);
    }
    // Marks the layout the window starts with. setChecked does not emit triggered, so
    // AlbumAndFolders1Click does not run here and the panels are left alone. The item has to be
    // checkable first, which the loop above sees to.
    AlbumAndFolders1->setChecked(true);

    // File menu: printing, before Quit.
    Print1 = command(QStringLiteral("Print1"), QStringLiteral("打印选中的相片(&P)..."), &TForm1::Print1Click);
    PageSetup1 = command(QStringLiteral("PageSetup1"), QStringLiteral("页面设置(&T)..."), &TForm1::PageSetup1Click);
    QAction* quit = F1->findChild<QAction*>(QStringLiteral("Quit1"));
    // findChild looks for the object by name, which does not prove that the menu lists it. Without
    // a listed Quit item the position becomes null, and the three inserts below then append to the
    // end of the menu.
    if (!quit || !F1->actions().contains(quit))
        quit = nullptr;
    // Each insert goes directly before Quit, so the calls stand in the order the menu shows:
    // print, page setup, separator, Quit.
    F1->insertAction(quit, Print1);
    F1->insertAction(quit, PageSetup1);
    F1->insertSeparator(quit);

    HelpTopics1 = command(QStringLiteral("HelpTopics1"), QStringLiteral("帮助主题(&C)"), &TForm1::HelpTopics1Click);
    // A second action for the same viewer command. It goes into the photo list's context menu,
    // while ViewOriginal1 stays in the View menu.
    ViewOriginal2 = command(QStringLiteral("ViewOriginal2"), QStringLiteral("&View original image"),
                            &TForm1::ViewOriginal1Click);

    // Tool bar.
    auto addButton = [this](const QString& name, const QString& caption) {
        auto* button = new QToolButton(ToolBar1);
        button->setObjectName(name);
        button->setText(caption);
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        ToolBar1->addWidget(button);
        return button;
    };
    ToolBar1->addSeparator();
    PrintButton = addButton(QStringLiteral("PrintButton"), QStringLiteral("打印相片"));
    SendPictureButton = addButton(QStringLiteral("SendPictureButton"), QStringLiteral("发送彩图"));
    connect(PrintButton, &QToolButton::clicked, this, &TForm1::Print1Click);
    connect(SendPictureButton, &QToolButton::clicked, this, &TForm1::SendPictureClick);

    BuildListAndPanelCommands();
}

// Finishes what BuildCommandsMenu began: the help item, the photo list's commands and the side
// column. Each part is skipped when the widget it builds on is absent, so Splitter2, PanelColumn1
// and PanelColumn2 are not set up here unless Panel1 sits in a splitter. Code using them has to
// allow for null.
void TForm1::BuildListAndPanelCommands()
{
    if (H1) {
        // value(0) gives null for an empty menu. The help item is then simply appended, and no
        // separator is added since there is nothing to divide it from.
        QAction* first = H1->actions().value(0);
        H1->insertAction(first, HelpTopics1);
        if (first)
            H1->insertSeparator(first);
    }

    if (LV2) {
        connect(LV2, &QListWidget::itemDoubleClicked, this, &TForm1::LV2DblClick);
        BuildListMenu();
        if (SpeedButton4)
            connect(SpeedButton4, &QToolButton::clicked, this, &TForm1::SpeedButton4Click);
    }

    // The side column holds two panels one above the other, each under a
    // caption row with its collapse button; collapsed, only the caption row
    // stays. The photo's fields come first, the disk's folders second.
    auto* splitter = Panel1 ? qobject_cast<QSplitter*>(Panel1->parentWidget()) : nullptr;
    if (splitter) {
        Splitter2 = new QSplitter(Qt::Vertical);
        Splitter2->setObjectName(QStringLiteral("Splitter2"));
        // Dragging the handle can't squeeze a panel away to nothing; collapsing is left to the
        // caption buttons, which also remember the height to return to.
        Splitter2->setChildrenCollapsible(false);
        Splitter2->setHandleWidth(kSplitterWidth);
        // The new splitter takes Panel1's place in the outer one, and Panel1 is left without a
        // parent until BuildSidePanel puts it into its column.
        splitter->replaceWidget(splitter->indexOf(Panel1), Splitter2);
        PanelColumn1 = BuildSidePanel(1, QStringLiteral("Photo information"), Panel1, PanelCaption1, PanelButton1);
        // Changing a widget's parent hides it, so Panel1 has to be shown again after the move.
        Panel1->show();

        Panel2 = new QWidget;
        Panel2->setObjectName(QStringLiteral("Panel2"));
        auto* folders = new QVBoxLayout(Panel2);
        folders->setContentsMargins(0, 0, 0, 0);
        DirTree1 = new QTreeView(Panel2);
        DirTree1->setObjectName(QStringLiteral("DirTree1"));
        // The disk as the file manager shows it; pictures are dragged from
        // here onto the photo list like files from the file manager.
        auto* disk = new QFileSystemModel(DirTree1);
        disk->setFilter(QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot);
        // The tree is for browsing and dragging out only: the model refuses renaming and deleting,
        // and DragOnly below refuses drops.
        disk->setReadOnly(true);
        disk->setRootPath(QDir::rootPath());
        DirTree1->setModel(disk);
        // Column 0 holds the file name and stays; size, type and date are hidden.
        for (int column = 1; column < disk->columnCount(); ++column)
            DirTree1->hideColumn(column);
        DirTree1->setHeaderHidden(true);
        DirTree1->setSelectionMode(QAbstractItemView::ExtendedSelection);
        DirTree1->setDragEnabled(true);
        DirTree1->setDragDropMode(QAbstractItemView::DragOnly);
        const QModelIndex home = disk->index(QDir::homePath());
        DirTree1->setCurrentIndex(home);
        DirTree1->expand(home);
        folders->addWidget(DirTree1);
        PanelColumn2 = BuildSidePanel(2, QStringLiteral("Disk folders"), Panel2, PanelCaption2, PanelButton2);
        // The buttons are connected only now because BuildSidePanel creates them and returns them
        // through its reference parameters.
        connect(PanelButton1, &QToolButton::clicked, this, &TForm1::PanelButton1Click);
        connect(PanelButton2, &QToolButton::clicked, this, &TForm1::PanelButton2Click);
    }
}

// Wraps a panel in a column of two rows, the caption header above and the panel below, and appends
// the column to Splitter2. The label and button go back through the references into the caller's
// fields. The header must stay the first layout item, since ToggleSidePanel measures item 0 for
// the collapsed height. Call order sets the splitter index: the first column becomes 0, the second
// 1.
QWidget* TForm1::BuildSidePanel(int number, const QString& caption, QWidget* panel, QLabel*& captionLabel,
                                QToolButton*& button)
{
    auto* column = new QWidget(Splitter2);
    column->setObjectName(QStringLiteral("PanelColumn%1").arg(number));
    auto* rows = new QVBoxLayout(column);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    auto* header = new QWidget(column);
    header->setObjectName(QStringLiteral("PanelHeader%1").arg(number));
    auto* row = new QHBoxLayout(header);
    captionLabel = new QLabel(caption, header);
    captionLabel->setObjectName(QStringLiteral("PanelCaption%1").arg(number));
    // The filter is a child of the label it watches, so both are destroyed together.
    captionLabel->installEventFilter(new PressFrame(captionLabel));
    button = new QToolButton(header);
    button->setObjectName(QStringLiteral("PanelButton%1").arg(number));
    button->setArrowType(Qt::UpArrow);
    button->setAutoRaise(true);
    button->setToolTip(QStringLiteral("Shrink"));
    row->addWidget(captionLabel, 1);
    row->addWidget(button);
    rows->addWidget(header);
    panel->setParent(column);
    // The stretch of 1 gives the panel all the height the header does not need.
    rows->addWidget(panel, 1);
    Splitter2->addWidget(column);
    return column;
}

// With ActionsContextMenu the list shows its own actions as the right-click menu, so the order in
// which they are added is the order on screen. ViewOriginal2 must already exist, and Generate2 is
// offered as a submenu only when it is there.
void TForm1::BuildListMenu()
{
    LV2->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto separator = [this] {
        auto* line = new QAction(LV2);
        line->setSeparator(true);
        return line;
    };
    Paste2 = new QAction(QStringLiteral("&Paste"), this);
    Paste2->setObjectName(QStringLiteral("Paste2"));
    connect(Paste2, &QAction::triggered, this, &TForm1::PasteCommand);
    Scale2160P2 = new QAction(QStringLiteral("根据 2160P 超高清视频要求缩放及创建场景"), this);
    Scale2160P2->setObjectName(QStringLiteral("Scale2160P2"));
    Scale2160P2->setCheckable(true);
    Scale2160P2->setChecked(ScaleFor2160P);
    // The item's own check flip is undone by the toggle, which sets both twins.
    connect(Scale2160P2, &QAction::triggered, this, &TForm1::Toggle2160P);
    LV2->addActions({Paste2, separator(), ViewOriginal2});
    if (Generate2)
        LV2->addActions({separator(), Generate2->menuAction()});
    LV2->addActions({separator(), Scale2160P2});
}

void TForm1::Copy1Click()
{
    const int index = SelectedIndex();
    if (index < 0 || index >= PhotoCount) {
        ShowMessage(this, kSelectPhoto, MsgIcon::Error);
        return;
    }
    Bitmap bitmap;
    // When the photo can't be decoded the clipboard keeps what it held.
    if (DecodeAlbumPhoto(index, bitmap))
        QApplication::clipboard()->setImage(bitmap.ToQImage());
}

void TForm1::SelectAll1Click()
{
    LV2->selectAll();
}

void TForm1::InvertSelection1Click()
{
    // An empty list has no last row: count() - 1 would be -1 and give an invalid index.
    if (LV2->count() == 0)
        return;
    const QItemSelection all(LV2->model()->index(0, 0), LV2->model()->index(LV2->count() - 1, 0));
    // Toggle flips each row in the range in one step. With five photos and rows 1 and 3 selected,
    // rows 0, 2 and 4 are selected afterwards.
    LV2->selectionModel()->select(all, QItemSelectionModel::Toggle);
}

void TForm1::Refresh1Click()
{
    // The rebuilt list keeps the photos that were selected selected (unless
    // unreadable photos were dropped and the rows moved).
    const QList<int> selected = SelectedRows();
    const int before = PhotoCount;
    UpdateZooms();
    if (PhotoCount == before) {
        // Reselecting row by row would emit a selection signal for each photo. The list stays
        // silent inside this block, and the single LV2SelectItem call below brings the window up
        // to date once its signals are back on.
        QSignalBlocker block(LV2);
        for (int row : selected)
            if (QListWidgetItem* item = LV2->item(row))
                item->setSelected(true);
    }
    LV2SelectItem();
}

void TForm1::ViewOriginal1Click()
{
    const int index = SelectedIndex();
    if (index < 0 || index >= PhotoCount) {
        ShowMessage(this, kSelectPhoto, MsgIcon::Error);
        return;
    }
    TForm6 form(this);
    form.LV2 = LV2;
    form.ShowPhoto(index);
    // The position is shown counting from 1: index 2 of 12 photos reads [3/12,100%].
    form.setWindowTitle(QStringLiteral("View original image - %1 [%2/%3,100%]")
                            .arg(Photos[index].Name.Get())
                            .arg(index + 1)
                            .arg(PhotoCount));
    form.setWindowState(form.windowState() | Qt::WindowMaximized);
    form.exec();
}

void TForm1::LV2DblClick()
{
    // A double click with nothing selected is ignored here, whereas the menu command would answer
    // it with an error message.
    if (SelectedIndex() >= 0)
        ViewOriginal1Click();
}

// Plays the selected photo's sound. An offset of 0 means that SoundFile is itself the file to
// play; any other offset means the sound lies inside that file, from where SoundSize and the
// offset pick it out. Without a photo or a sound, or when the copy can't be made, it returns
// silently; only a playback failure is reported.
void TForm1::SpeedButton4Click()
{
    const int index = SelectedIndex();
    if (index < 0 || index >= PhotoCount || !Photos[index].HasSound)
        return;
    const TPhotoHeader1& photo = Photos[index];
    QString soundFile = photo.SoundFile;
    if (photo.SoundOffset != 0) {
        // A sound kept inside an album is read out and played from our own
        // copy, one file for every photo.
        if (!LoadWaveFromAlbum(photo.SoundFile, photo.SoundOffset, waveStream, photo.SoundSize))
            return;
        // The temporary name is made once and kept in waveStreamFile; later photos overwrite the
        // same file.
        if (waveStreamFile.isEmpty() && !GetTempFileFor(photo.SoundFile, waveStreamFile))
            return;
        QFile file(waveStreamFile);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(waveStream) != waveStream.size())
            return;
        // Closing writes out what is still buffered, so the player opens a complete file.
        file.close();
        soundFile = waveStreamFile;
    }
    // Playback runs on by itself; without a sound device the user is told so.
    if (!Player().Open(soundFile)) {
        ShowCannotPlay(this, Player().ErrorText);
        return;
    }
    PlayOrSayWhy(this, Player());
}

void TForm1::Print1Click()
{
    HideBalloonTip();
    const int index = SelectedIndex();
    if (index < 0 || index >= PhotoCount) {
        ShowMessage(this, QStringLiteral("请首先选中要打印的相片。"), MsgIcon::Error);
        return;
    }
    if (!PrinterInstalled()) {
        ShowMessage(this, QStringLiteral("您的系统中没有安装打印机，所以无法进行打印设置。"), MsgIcon::Error);
        return;
    }
    QPrintDialog PDL(&Printer(), this);
    PDL.setObjectName(QStringLiteral("PDL"));
    // Cancelling leaves without printing and without touching the copy count below.
    if (PDL.exec() != QDialog::Accepted)
        return;
    // Each copy is a job of its own, so the printer itself prints one of each.
    const int copies = Printer().copyCount();
    // If the dialog asked for 3 copies, the printer is set back to 1 and PrintPhoto runs 3 jobs.
    // Leaving the count at 3 would multiply the two.
    Printer().setCopyCount(1);
    if (!PrintPhoto(index, copies))
        ShowMessage(this, QStringLiteral("The photo could not be printed."), MsgIcon::Error);
}

// Decodes the photo once and prints it as many times as asked, at least once. The place and scale
// come from PrintLeft, PrintTop and PrintDpi, which RunPageSetup stores. True means every copy
// went through.
bool TForm1::PrintPhoto(int index, int copies)
{
    Bitmap bitmap;
    if (!DecodeAlbumPhoto(index, bitmap))
        return false;
    // The page setup places and sizes the photo in the page's screen pixels;
    // the printer takes the position in its own pixels and the size scaled
    // from those same screen pixels, so the photo lands where the preview showed it.
    const int x = PageToPrinterX(PrintLeft);
    const int y = PageToPrinterY(PrintTop);
    bool ok = true;
    // PrintBitmap stands before && ok, so the remaining copies are still tried after one fails.
    // The other way round, the first failure would stop them all.
    for (int i = 0; i < qMax(1, copies); ++i)
        ok = PrintBitmap(bitmap, x, y, 3, PrintDpi, GetScreenDPI()) && ok;
    return ok;
}

void TForm1::PageSetup1Click()
{
    const int index = SelectedIndex();
    if (index < 0 || index >= PhotoCount) {
        ShowMessage(this, QStringLiteral("请首先选中一张相片。"), MsgIcon::Error);
        return;
    }
    if (!PrinterInstalled()) {
        ShowMessage(this, QStringLiteral("您的系统中没有安装打印机，所以无法进行页面设置。"), MsgIcon::Error);
        return;
    }
    RunPageSetup(index);
}

// Fills the dialog from the stored print settings and writes them back only when it is accepted,
// so cancelling changes nothing and returns false. The values stay in the form's fields, where the
// next PrintPhoto picks them up.
bool TForm1::RunPageSetup(int index)
{
    Bitmap photo;
    DecodeAlbumPhoto(index, photo);
    TForm13 form(this);
    form.TB1->setValue(PrintDpi);
    form.SpinEdit1->setValue(PrintLeft);
    form.SpinEdit2->setValue(PrintTop);
    form.PagePhoto = photo;
    form.Image1->setPixmap(QPixmap::fromImage(photo.ToQImage()));
    if (form.exec() != QDialog::Accepted)
        return false;
    PrintLeft = form.SpinEdit1->value();
    PrintTop = form.SpinEdit2->value();
    PrintDpi = form.TB1->value();
    return true;
}

void TForm1::SendPictureClick()
{
    HideBalloonTip();
    const int index = SelectedIndex();
    if (index < 0 || index >= PhotoCount) {
        ShowMessage(this, QStringLiteral("请首先选中要作为彩图发送的相片。"), MsgIcon::Error);
        return;
    }
    if (!QFileInfo(ProgramFolder() + QStringLiteral("Xuncai.dll")).isFile()) {
        ShowMessage(this,
                    QStringLiteral("未找到彩信发送插件！\n\n请重新完整的安装《Quorvel Zeviz Udova Vavud》。"),
                    MsgIcon::Error);
        return;
    }
    // The plug-in is a Windows library, which cannot be loaded here.
    ShowMessage(this, QStringLiteral("调用彩信发送插件失败！"), MsgIcon::Error);
}

void TForm1::HelpTopics1Click()
{
    const QString helpFile = ProgramFolder() + QStringLiteral("qzalbum.chm");
    if (!QFileInfo(helpFile).isFile())
        ShowMessage(this, QStringLiteral("Help file not found!"), MsgIcon::Error);
    QDesktopServices::openUrl(QUrl::fromLocalFile(helpFile));
}

void TForm1::AlbumOnly1Click()
{
    SetSidePanelSplitters(false);
    // Chosen from the menu, the item is already checked; this keeps the mark right when the method
    // is called directly. It does not emit triggered, so the click handler is not entered again.
    AlbumOnly1->setChecked(true);
}

void TForm1::AlbumAndFolders1Click()
{
    SetSidePanelSplitters(true);
    AlbumAndFolders1->setChecked(true);
}

// Switches between the two layouts without rebuilding anything: the folder column is only hidden
// and keeps its state. Splitter1 is looked up by object name, and missing pieces are skipped.
void TForm1::SetSidePanelSplitters(bool shown)
{
    // The album alone: no splitters to drag and no disk folders beside it.
    if (auto* splitter = findChild<QSplitter*>(QStringLiteral("Splitter1")))
        splitter->setHandleWidth(shown ? kSplitterWidth : 0);
    if (Splitter2)
        Splitter2->setHandleWidth(shown ? kSplitterWidth : 0);
    if (PanelColumn2)
        PanelColumn2->setVisible(shown);
}

void TForm1::PanelButton1Click()
{
    ToggleSidePanel(PanelColumn1, Panel1, PanelButton1);
}

void TForm1::PanelButton2Click()
{
    ToggleSidePanel(PanelColumn2, Panel2, PanelButton2);
}

// Collapses a side panel to its caption row or opens it again. The column's height is kept in its
// Tag property while it is collapsed. For example, columns of 300 and 200 store 300 for the first
// and might become 24 and 476; opening gains 276, which the second gives back, and they are 300
// and 200 again.
void TForm1::ToggleSidePanel(QWidget* column, QWidget* panel, QToolButton* button)
{
    if (!column || !panel || !button || !Splitter2)
        return;
    const int index = Splitter2->indexOf(column);
    QList<int> sizes = Splitter2->sizes();
    // isHidden tells whether the panel itself was hidden, even while the column or the window
    // around it is not on screen. A visibility test would take a panel in a hidden column for a
    // collapsed one.
    const bool expand = panel->isHidden();
    if (expand) {
        // Back to the full height the column had before it was collapsed.
        const int full = column->property("Tag").toInt();
        // The collapsed height limit must go before setSizes, or the splitter would hold the
        // column at its caption row.
        column->setMaximumHeight(QWIDGETSIZE_MAX);
        panel->show();
        // Tag reads as 0 when no height was ever stored; the panel then opens without the sizes
        // being set.
        if (index >= 0 && full > 0 && index < sizes.size()) {
            const int gained = full - sizes[index];
            sizes[index] = full;
            // The room comes from the other panel.
            const int other = index == 0 ? 1 : 0;
            // The other panel may have become smaller than the height now needed, so its size
            // stops at 0 rather than going negative.
            if (other < sizes.size())
                sizes[other] = qMax(0, sizes[other] - gained);
            Splitter2->setSizes(sizes);
        }
    } else {
        // The sizes were read before the panel is hidden, so this stores the open height and not
        // the collapsed one.
        if (index >= 0 && index < sizes.size())
            column->setProperty("Tag", sizes[index]);
        panel->hide();
        // Only the caption row stays.
        column->setMaximumHeight(column->layout()->itemAt(0)->widget()->sizeHint().height());
    }
    button->setArrowType(expand ? Qt::UpArrow : Qt::DownArrow);
    button->setToolTip(expand ? QStringLiteral("Shrink") : QStringLiteral("Expansion"));
}

void TForm1::E1Click() {}
