// The main window's scanner command: pictures from a scanner or a camera
// become photos of the album, one after another as the device gives them.
#include "app/TForm1.h"

#include "album/AlbumModel.h"
#include "album/BalloonTip.h"
#include "platform/MessageBox.h"
#include "album/PhotoImport.h"
#include "album/SaneScanner.h"
#include "album/ScanSourceDialog.h"
#include "album/kdStatusBar.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

void TForm1::BuildScannerCommands()
{
    // Beside the Add command on the tool bar and in the Edit menu.
    ToolButtonScanner = InsertToolButton(QStringLiteral("ToolButtonScanner"), QStringLiteral("输入相片"), ToolButton5);
    connect(ToolButtonScanner, &QToolButton::clicked, this, [this] { ScannerCommand(); });

    Scanner1 = new QAction(QStringLiteral("从扫描仪或数码相机中获取相片..."), this);
    Scanner1->setObjectName(QStringLiteral("Scanner1"));
    E1->insertAction(E1->findChild<QAction*>(QStringLiteral("Paste1")), Scanner1);
    connect(Scanner1, &QAction::triggered, this, [this] { ScannerCommand(); });
}

void TForm1::ScannerCommand()
{
    HideBalloonTip();
    SaneScanner scanner;
    QList<SaneDevice> devices;
    if (!scanner.GetDevices(devices)) {
        ShowMessage(this, scanner.ErrorText, MsgIcon::Error);
        return;
    }
    const QString device = ChooseScanSource ? ChooseScanSource(this, devices) : SelectScanSource(this, devices);
    if (device.isEmpty())
        return;
    if (!scanner.Open(device)) {
        ShowMessage(this, scanner.ErrorText, MsgIcon::Error);
        return;
    }

    kdStb->SetPanelText(0, QStringLiteral("正在添加相片..."));
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    scanner.Progress = [](qint64, qint64) { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); };
    scanner.Acquire([this](const Bitmap& picture, int number) {
        const int index = AddBitmapPhoto(picture, QStringLiteral("输入相片 %1").arg(number));
        // A picture that cannot be stored is skipped; a full album takes no more.
        if (index >= 0)
            Addbmplst(index);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        return PhotoCount < MaxPhotos;
    });
    scanner.Close();

    kdStb->SetPanelText(0, QStringLiteral("ready"));
    AlbumHeader.PhotoCount = PhotoCount;
    ShowCount();
    AlbumModified = true;
    // Pictures that fail on their own are skipped quietly; a run that brought
    // nothing at all says why, unless the user cancelled it.
    if (scanner.Delivered() == 0 && !scanner.Cancelled() && !scanner.ErrorText.isEmpty())
        ShowMessage(this, scanner.ErrorText, MsgIcon::Error);
}
