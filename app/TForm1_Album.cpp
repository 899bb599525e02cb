// The main window's commands on the album file and on the photos it holds:
// New, Open, Save, Save As, properties, password; adding photos from files,
// drops and the clipboard; the thumbnails of the photo list.
#include "app/TForm1.h"

#include "app/AlbumDialogs.h"
#include "app/AlbumFile.h"
#include "app/AlbumModel.h"
#include "app/AppState.h"
#include "app/BalloonTip.h"
#include "platform/MessageBox.h"
#include "app/PhotoImport.h"
#include "app/PhotoOpenDialog.h"
#include "app/Settings.h"
#include "app/kdStatusBar.h"

#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QListWidget>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QToolBar>
#include <QToolButton>

namespace {
const QString kAlbumFilter = QStringLiteral("Album documents (*.qzalbum)");
const QString kPictureFilter = QStringLiteral(
    "Pictures (*.jpg *.jpeg *.png *.bmp *.gif *.tif *.tiff *.webp);;All files (*)");
constexpr int kThumbnailSizes[] = {64, 100, 128, 160, 180, 200, 256};
} // namespace

void TForm1::BuildAlbumCommands()
{
    auto command = [this](QMenu* menu, const QString& name, const QString& caption, auto handler) {
        QAction* action = menu->addAction(caption);
        action->setObjectName(name);
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    F1 = menuBar()->addMenu(QStringLiteral("&File"));
    F1->setObjectName(QStringLiteral("F1"));
    command(F1, QStringLiteral("New1"), QStringLiteral("&New Album..."), [this] { NewAlbum(); });
    command(F1, QStringLiteral("Open1"), QStringLiteral("&Open Album..."), [this] { OpenCommand(); });
    command(F1, QStringLiteral("Save1"), QStringLiteral("&Save Album"), [this] { SaveCommand(); });
    command(F1, QStringLiteral("SaveAs1"), QStringLiteral("Save Album &As..."), [this] { SaveAsCommand(); });
    F1->addSeparator();
    command(F1, QStringLiteral("Properties1"), QStringLiteral("相册属性(&I)"), [this] { AlbumPropertiesCommand(); });
    command(F1, QStringLiteral("Password1"), QStringLiteral("Set &password..."), [this] { SetPasswordCommand(); });
    F1->addSeparator();
    command(F1, QStringLiteral("Quit1"), QStringLiteral("&Quit"), [this] { close(); });

    E1 = menuBar()->addMenu(QStringLiteral("&Edit"));
    E1->setObjectName(QStringLiteral("E1"));
    command(E1, QStringLiteral("Add1"), QStringLiteral("Add new photo..."), [this] { AddCommand(); });
    command(E1, QStringLiteral("Paste1"), QStringLiteral("&Pause"), [this] { PasteCommand(); });

    V1 = menuBar()->addMenu(QStringLiteral("&View"));
    V1->setObjectName(QStringLiteral("V1"));
    auto* sizes = new QActionGroup(this);
    for (int size : kThumbnailSizes) {
        QAction* item = command(V1, QStringLiteral("ThumbSize%1").arg(size), QStringLiteral("%1 x %1").arg(size),
                                [this, size] { SetThumbnailSize(size); });
        item->setCheckable(true);
        item->setChecked(size == ThumbnailSize);
        sizes->addAction(item);
        ThumbSizeItems << item;
    }
    V1->addSeparator();
    OptimizeThumbs1 = command(V1, QStringLiteral("OptimizeThumbs1"), QStringLiteral("优化缩略图(&O)"),
                              [this] { ToggleOptimizeThumbnails(); });
    OptimizeThumbs1->setCheckable(true);
    OptimizeThumbs1->setChecked(OptimizeThumbnails);
    Scale2160P1 = command(V1, QStringLiteral("Scale2160P1"),
                          QStringLiteral("Scaling and create a scene based on 2160P ultra ..."), [this] { Toggle2160P(); });
    Scale2160P1->setCheckable(true);

    connect(ToolButton1, &QToolButton::clicked, this, [this] { NewAlbum(); });
    connect(ToolButton2, &QToolButton::clicked, this, [this] { OpenCommand(); });
    connect(ToolButton3, &QToolButton::clicked, this, [this] { SaveCommand(); });
    connect(ToolButton4, &QToolButton::clicked, this, [this] { AddCommand(); });
}

void TForm1::ShowProgress(int done, int total)
{
    PB->setMaximum(qMax(1, total));
    PB->setValue(done);
    PB->show();
    SetYWLPBPos(done, total);
}

void TForm1::HideProgress()
{
    PB->hide();
    PB->setValue(0);
    SetYWLPBStatus(0);
}

bool TForm1::LoadAlbumFromfile(const QString& fileName)
{
    CloseAlbum();
    AlbumLoadError error;
    QString errorText;
    const bool ok = LoadAlbumFromFile(
        fileName, [this](QString& password) { return AskAlbumPassword(this, password); }, error, errorText);
    if (!errorText.isEmpty())
        ShowMessage(this, errorText, MsgIcon::Error);
    if (ok)
        UpdateZooms();
    kdStb->SetPanelText(0, QStringLiteral("Ready"));
    ShowCount();
    return ok;
}

bool TForm1::SaveAlbumTofile(const QString& fileName)
{
    QString errorText;
    const bool ok = SaveAlbumToFile(
        fileName,
        [this](int done, int total) {
            ShowProgress(done, total);
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        },
        errorText);
    HideProgress();
    if (!ok)
        ShowMessage(this, errorText, MsgIcon::Error);
    return ok;
}

bool TForm1::OpenCommand()
{
    HideBalloonTip();
    if (AlbumModified) {
        const MsgResult answer = ShowMessage(this, QStringLiteral("Do you want to save the changes to the album?"),
                                             MsgIcon::Question, MsgButtons::YesNo);
        if (answer == MsgResult::Yes && !SaveCommand())
            return false;
    }
    const QString fileName = QFileDialog::getOpenFileName(this, QString(), QString(), kAlbumFilter);
    if (fileName.isEmpty())
        return false;
    kdStb->SetPanelText(0, QStringLiteral("Loading..."));
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    const bool ok = LoadAlbumFromfile(fileName);
    if (!ok)
        ShowMessage(this, QStringLiteral("Open the album file error!"), MsgIcon::Error);
    kdStb->SetPanelText(0, QStringLiteral("Ready"));
    ShowCount();
    return ok;
}

bool TForm1::SaveCommand()
{
    HideBalloonTip();
    if (!AlbumFileName.isEmpty() && QFileInfo(AlbumFileName).isFile())
        return SaveAlbumTofile(AlbumFileName);
    return SaveAsCommand();
}

bool TForm1::SaveAsCommand()
{
    QString fileName = QFileDialog::getSaveFileName(this, QString(), QString(), kAlbumFilter);
    if (fileName.isEmpty())
        return false;
    if (QFileInfo(fileName).suffix().isEmpty())
        fileName += QStringLiteral(".qzalbum");
    return SaveAlbumTofile(fileName);
}

void TForm1::AlbumPropertiesCommand()
{
    EditAlbumProperties(this);
}

void TForm1::SetPasswordCommand()
{
    SetAlbumPassword(this);
}

bool TForm1::ZoomBmp(int index, QImage& thumbnail)
{
    if (GetZoomBmp(index, ThumbnailSize, OptimizeThumbnails, thumbnail))
        return true;
    ShowMessage(this,
                QStringLiteral("%1th photo data read fail!\nPhoto data may be corrupted or incorrectly formatted.\n"
                               "This photo will be automatically removed from the album.")
                    .arg(index),
                MsgIcon::Error);
    return false;
}

bool TForm1::Addbmplst(int index)
{
    QImage thumb;
    if (!ZoomBmp(index, thumb)) {
        RemoveImage(index, false);
        return false;
    }
    ImageList2.append(QIcon(QPixmap::fromImage(thumb)));
    auto* item = new QListWidgetItem(ImageList2.last(), Photos[index].Name.Get());
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    QSignalBlocker block(LV2);
    LV2->addItem(item);
    return true;
}

bool TForm1::UpdateZooms()
{
    {
        QSignalBlocker block(LV2);
        LV2->clear();
    }
    ImageList2.clear();
    LV2->setIconSize(QSize(ThumbnailSize, ThumbnailSize));
    int i = 0;
    while (i < PhotoCount) {
        QImage thumb;
        if (!ZoomBmp(i, thumb)) {
            // The photo is dropped; index i now holds the next one.
            RemoveImage(i, false);
            continue;
        }
        ImageList2.append(QIcon(QPixmap::fromImage(thumb)));
        auto* item = new QListWidgetItem(ImageList2.last(), Photos[i].Name.Get());
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        QSignalBlocker block(LV2);
        LV2->addItem(item);
        ShowProgress(i + 1, PhotoCount);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        ++i;
    }
    HideProgress();
    return true;
}

void TForm1::updatezoombmp(int index)
{
    QImage thumb;
    if (!ZoomBmp(index, thumb)) {
        RemoveImage(index, true);
        return;
    }
    if (index < ImageList2.size())
        ImageList2[index] = QIcon(QPixmap::fromImage(thumb));
    if (QListWidgetItem* item = LV2->item(index)) {
        QSignalBlocker block(LV2);
        item->setIcon(ImageList2.value(index));
        item->setText(Photos[index].Name.Get());
    }
}

bool TForm1::AddFiles(const QStringList& files, bool reportFailures)
{
    bool any = false;
    kdStb->SetPanelText(0, QStringLiteral("Adding photos..."));
    for (int i = 0; i < files.size(); ++i) {
        const QString& file = files.at(i);
        const PhotoImportResult r = AddPicture(file, true);
        if (r.Ok) {
            any |= Addbmplst(r.Index);
        } else if (reportFailures) {
            if (!r.ErrorText.isEmpty())
                ShowMessage(this, r.ErrorText, MsgIcon::Error);
            ShowMessage(this, QStringLiteral("Failed to add photo ：") + file, MsgIcon::Error);
        }
        ShowProgress(i + 1, files.size());
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    HideProgress();
    kdStb->SetPanelText(0, QStringLiteral("Ready"));
    ShowCount();
    return any;
}

void TForm1::AddCommand()
{
    HideBalloonTip();
    QString startFolder;
    const QString last = ReadRegString(QStringLiteral("History"), QStringLiteral("AddPicture"), QString());
    if (!last.isEmpty() && QFileInfo(last).isFile())
        startFolder = QFileInfo(last).absolutePath();
    const QStringList files = TPhotoOpenDialog::getOpenFileNames(
        this, QStringLiteral("Hold down the Ctrl or Shift key to select multiple files at once"), startFolder,
        kPictureFilter);
    if (files.isEmpty())
        return;
    AddFiles(files, true);
    WriteRegString(QStringLiteral("History"), QStringLiteral("AddPicture"), files.first());
    AlbumModified = true;
    CheckPhotoSize();
}

void TForm1::FinishDropped(const QStringList& files)
{
    QStringList existing;
    for (const QString& f : files)
        if (QFileInfo(f.trimmed()).isFile())
            existing << f.trimmed();
    AddFiles(existing, false);
    AlbumModified = true;
}

void TForm1::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event)
{
    QStringList files;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            files << url.toLocalFile();
    event->acceptProposedAction();
    FinishDropped(files);
}

void TForm1::PasteCommand()
{
    const QImage image = QApplication::clipboard()->image();
    if (image.isNull())
        return;
    const int index = AddBitmapPhoto(Bitmap::FromQImage(image.convertToFormat(QImage::Format_RGB32),
                                                        PixelFormat::pf24bit),
                                     QStringLiteral("Unnamed"));
    if (index < 0) {
        ShowMessage(this, QStringLiteral("The album holds %1 photos, no more can be added.").arg(MaxPhotos),
                    MsgIcon::Error);
        return;
    }
    Addbmplst(index);
    ShowCount();
    AlbumModified = true;
}

void TForm1::CheckPhotoSize()
{
    const QSize limit = PhotoSizeLimit();
    if (!AnyPhotoLargerThan(limit))
        return;
    const QString text =
        QStringLiteral("The album has some photos of the relatively large size, so in various processing and "
                       "generation album, will be relatively slow speed.If these large size photos narrowing?\n\n"
                       "Click on \"Yes\" will reduce photo size to %1 x %2 range.")
            .arg(limit.width())
            .arg(limit.height());
    if (ShowMessage(this, text, MsgIcon::Question, MsgButtons::YesNo) != MsgResult::Yes)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    kdStb->SetPanelText(0, QStringLiteral("scaling photos ..."));
    for (int i = 0; i < PhotoCount; ++i) {
        if (ShrinkPhotoToLimit(i, limit))
            updatezoombmp(i);
        ShowProgress(i + 1, PhotoCount);
        kdStb->SetPanelText(0, QStringLiteral("scaling photos %1/%2...").arg(i + 1).arg(PhotoCount));
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    QApplication::restoreOverrideCursor();
    HideProgress();
    kdStb->SetPanelText(0, QStringLiteral("Ready"));
    ShowCount();
    AlbumModified = true;
}

void TForm1::SetThumbnailSize(int size)
{
    for (QAction* item : std::as_const(ThumbSizeItems))
        item->setChecked(item->objectName() == QStringLiteral("ThumbSize%1").arg(size));
    if (size == ThumbnailSize)
        return;
    ThumbnailSize = size;
    UpdateZooms();
}

void TForm1::ToggleOptimizeThumbnails()
{
    OptimizeThumbnails = !OptimizeThumbnails;
    OptimizeThumbs1->setChecked(OptimizeThumbnails);
    UpdateZooms();
}

void TForm1::Toggle2160P()
{
    ScaleFor2160P = !ScaleFor2160P;
    Scale2160P1->setChecked(ScaleFor2160P);
    if (Scale2160P2)
        Scale2160P2->setChecked(ScaleFor2160P);
    WriteIniInt(AppSection, QStringLiteral("ScaleFor2160P"), ScaleFor2160P ? 1 : 0,
                SettingsFolder + QStringLiteral("qzalbum.ini"));
}
