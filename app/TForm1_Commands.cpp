// The main window's commands on the selected photos and on its own layout:
// copy, select all, invert selection, refresh, view original, playing a
// photo's sound, printing and page setup, sending a photo through the
// picture-message plug-in, help, and the side panel's layout.
#include "app/TForm1.h"

#include "app/AlbumFile.h"
#include "app/AlbumModel.h"
#include "app/AppState.h"
#include "app/BalloonTip.h"
#include "platform/Bitmap.h"
#include "platform/Folders.h"
#include "platform/JpegImage.h"
#include "platform/MessageBox.h"
#include "app/Settings.h"
#include "app/TForm13.h"
#include "app/TForm6.h"
#include "imaging/kdPrint.h"
#include "app/qzPlayer.h"

#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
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
#include <QUrl>
#include <QVBoxLayout>

namespace {

const QString kSelectPhoto = QStringLiteral("Please select a photo.");
// The side panel splitter's width when it is shown.
constexpr int kSplitterWidth = 3;

// Decodes the JPEG of photo index into a 24-bit bitmap.
bool DecodeAlbumPhoto(int index, Bitmap& bitmap)
{
    if (index < 0 || index >= PhotoCount)
        return false;
    JpegImage jpeg;
    return jpeg.LoadFromBytes(Photos[index].Photo) && jpeg.Decode(bitmap);
}

// Frames a caption while the mouse is pressed on it.
class PressFrame : public QObject {
public:
    using QObject::QObject;

protected:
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

void TForm1::BuildCommandsMenu()
{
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
    auto* layouts = new QActionGroup(this);
    AlbumOnly1 = command(QStringLiteral("AlbumOnly1"), QStringLiteral("仅显示相册(&A)"), &TForm1::AlbumOnly1Click);
    AlbumAndFolders1 = command(QStringLiteral("AlbumAndFolders1"), QStringLiteral("显示相册及磁盘目录(&D)"),
                               &TForm1::AlbumAndFolders1Click);
    for (QAction* item : {AlbumOnly1, AlbumAndFolders1}) {
        item->setCheckable(true);
        layouts->addAction(item);
        V1->addAction(item);
    }
    AlbumAndFolders1->setChecked(true);

    // File menu: printing, before Quit.
    Print1 = command(QStringLiteral("Print1"), QStringLiteral("打印选中的相片(&P)..."), &TForm1::Print1Click);
    PageSetup1 = command(QStringLiteral("PageSetup1"), QStringLiteral("页面设置(&T)..."), &TForm1::PageSetup1Click);
    QAction* quit = F1->findChild<QAction*>(QStringLiteral("Quit1"));
    if (!quit || !F1->actions().contains(quit))
        quit = nullptr;
    F1->insertAction(quit, Print1);
    F1->insertAction(quit, PageSetup1);
    F1->insertSeparator(quit);

    HelpTopics1 = command(QStringLiteral("HelpTopics1"), QStringLiteral("帮助主题(&C)"), &TForm1::HelpTopics1Click);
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

void TForm1::BuildListAndPanelCommands()
{
    if (H1) {
        QAction* first = H1->actions().value(0);
        H1->insertAction(first, HelpTopics1);
        if (first)
            H1->insertSeparator(first);
    }

    if (LV2) {
        connect(LV2, &QListWidget::itemDoubleClicked, this, &TForm1::LV2DblClick);
        if (LV2->contextMenuPolicy() == Qt::DefaultContextMenu)
            LV2->setContextMenuPolicy(Qt::ActionsContextMenu);
        LV2->addAction(ViewOriginal2);
        if (SpeedButton4)
            connect(SpeedButton4, &QToolButton::clicked, this, &TForm1::SpeedButton4Click);
    }

    // The side panel gets a caption row with its collapse button above it;
    // collapsed, only the caption row stays.
    auto* splitter = Panel1 ? qobject_cast<QSplitter*>(Panel1->parentWidget()) : nullptr;
    if (splitter) {
        auto* column = new QWidget;
        column->setObjectName(QStringLiteral("PanelColumn1"));
        auto* rows = new QVBoxLayout(column);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(0);
        auto* header = new QWidget(column);
        header->setObjectName(QStringLiteral("PanelHeader1"));
        auto* row = new QHBoxLayout(header);
        PanelCaption1 = new QLabel(QStringLiteral("Photo information"), header);
        PanelCaption1->setObjectName(QStringLiteral("PanelCaption1"));
        PanelCaption1->installEventFilter(new PressFrame(PanelCaption1));
        PanelButton1 = new QToolButton(header);
        PanelButton1->setObjectName(QStringLiteral("PanelButton1"));
        PanelButton1->setArrowType(Qt::UpArrow);
        PanelButton1->setAutoRaise(true);
        PanelButton1->setToolTip(QStringLiteral("Shrink"));
        row->addWidget(PanelCaption1, 1);
        row->addWidget(PanelButton1);
        rows->addWidget(header);
        splitter->replaceWidget(splitter->indexOf(Panel1), column);
        rows->addWidget(Panel1, 1);
        rows->addStretch(0);
        Panel1->show();
        connect(PanelButton1, &QToolButton::clicked, this, &TForm1::PanelButton1Click);
    }
}

void TForm1::Copy1Click()
{
    const int index = SelectedIndex();
    if (index < 0 || index >= PhotoCount) {
        ShowMessage(this, kSelectPhoto, MsgIcon::Error);
        return;
    }
    Bitmap bitmap;
    if (DecodeAlbumPhoto(index, bitmap))
        QApplication::clipboard()->setImage(bitmap.ToQImage());
}

void TForm1::SelectAll1Click()
{
    LV2->selectAll();
}

void TForm1::InvertSelection1Click()
{
    if (LV2->count() == 0)
        return;
    const QItemSelection all(LV2->model()->index(0, 0), LV2->model()->index(LV2->count() - 1, 0));
    LV2->selectionModel()->select(all, QItemSelectionModel::Toggle);
}

void TForm1::Refresh1Click()
{
    UpdateZooms();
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
    form.setWindowTitle(QStringLiteral("View original image - %1 [%2/%3,100%]")
                            .arg(Photos[index].Name.Get())
                            .arg(index + 1)
                            .arg(PhotoCount));
    form.setWindowState(form.windowState() | Qt::WindowMaximized);
    form.exec();
}

void TForm1::LV2DblClick()
{
    if (SelectedIndex() >= 0)
        ViewOriginal1Click();
}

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
        if (waveStreamFile.isEmpty() && !GetTempFileFor(photo.SoundFile, waveStreamFile))
            return;
        QFile file(waveStreamFile);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(waveStream) != waveStream.size())
            return;
        file.close();
        soundFile = waveStreamFile;
    }
    // Playback runs on by itself; without a sound device nothing is heard.
    if (Player().Open(soundFile))
        Player().Play();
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
        ShowMessage(this, QStringLiteral("您的Windows系统中没有安装打印机，所以无法进行打印设置。"), MsgIcon::Error);
        return;
    }
    QPrintDialog PDL(&Printer(), this);
    PDL.setObjectName(QStringLiteral("PDL"));
    if (PDL.exec() != QDialog::Accepted)
        return;
    // Each copy is a job of its own, so the printer itself prints one of each.
    const int copies = Printer().copyCount();
    Printer().setCopyCount(1);
    PrintPhoto(index, copies);
}

bool TForm1::PrintPhoto(int index, int copies)
{
    Bitmap bitmap;
    if (!DecodeAlbumPhoto(index, bitmap))
        return false;
    bool ok = true;
    for (int i = 0; i < qMax(1, copies); ++i)
        ok = PrintBitmap(bitmap, PrintLeft, PrintTop, 3, PrintDpi, 96) && ok;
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
        ShowMessage(this, QStringLiteral("您的Windows系统中没有安装打印机，所以无法进行页面设置。"), MsgIcon::Error);
        return;
    }
    RunPageSetup(index);
}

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
    if (auto* splitter = findChild<QSplitter*>(QStringLiteral("Splitter1")))
        splitter->setHandleWidth(0);
    AlbumOnly1->setChecked(true);
}

void TForm1::AlbumAndFolders1Click()
{
    if (auto* splitter = findChild<QSplitter*>(QStringLiteral("Splitter1")))
        splitter->setHandleWidth(kSplitterWidth);
    AlbumAndFolders1->setChecked(true);
}

void TForm1::PanelButton1Click()
{
    if (!Panel1 || !PanelButton1)
        return;
    const bool expand = Panel1->isHidden();
    Panel1->setVisible(expand);
    PanelButton1->setArrowType(expand ? Qt::UpArrow : Qt::DownArrow);
    PanelButton1->setToolTip(expand ? QStringLiteral("Shrink") : QStringLiteral("Expansion"));
}

void TForm1::E1Click() {}
