// The main window's commands on the album file and on the photos it holds:
// New, Open, Save, Save As, properties, password; adding photos from files,
// drops and the clipboard; the thumbnails of the photo list.
#include "app/TForm1.h"

#include "album/AlbumDialogs.h"
#include "album/AlbumFile.h"
#include "album/AlbumModel.h"
#include "album/AppState.h"
#include "album/BalloonTip.h"
#include "platform/MessageBox.h"
#include "platform/WizardControls.h"
#include "platform/UsableCores.h"
#include "platform/WriteFailure.h"
#include "album/PhotoImport.h"
#include "album/PhotoOpenDialog.h"
#include "album/Settings.h"
#include "album/ThumbnailQueue.h"
#include "album/kdStatusBar.h"
#include "platform/OutputName.h"

#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QScrollBar>
#include <QToolBar>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <utility>

namespace {
// SaveAsCommand adds a bar and the bare pattern to this text for its own dialogs, while
// OpenCommand passes it as it stands.
const QString kAlbumFilter = QStringLiteral("Album documents (*.qzalbum)");
// Sides in pixels. Each value makes one menu item named after it, such as ThumbSize128, and
// SetThumbnailSize finds the item to check by that same name.
constexpr int kThumbnailSizes[] = {64, 100, 128, 160, 180, 200, 256};
} // namespace

// The check marks are read from ThumbnailSize and OptimizeThumbnails while the menus are built, so
// both must hold their values before this runs, and the four tool buttons must exist to be
// connected.
void TForm1::BuildAlbumCommands()
{
    // The handler is taken as auto because every lambda passed in has a type of its own. The
    // handlers have no parameter, so the checked flag that triggered carries is dropped.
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
    command(E1, QStringLiteral("Paste1"), QStringLiteral("&Paste"), [this] { PasteCommand(); });

    V1 = menuBar()->addMenu(QStringLiteral("&View"));
    V1->setObjectName(QStringLiteral("V1"));
    // A QActionGroup is exclusive by default, so choosing one size unchecks the one before it.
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
    // The handler hangs on triggered, which setChecked does not emit, so setting the mark here
    // does not run ToggleOptimizeThumbnails and flip the option back.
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
    // With minimum and maximum both 0 a QProgressBar shows a busy animation instead of a position;
    // a total of 0 is therefore raised to 1. SetYWLPBPos below still gets the total unchanged.
    PB->setMaximum(qMax(1, total));
    PB->setValue(done);
    PB->show();
    SetYWLPBPos(done, total);
}

void TForm1::HideProgress()
{
    PB->hide();
    // Put back to 0 so that the next ShowProgress does not start from the last run's position.
    PB->setValue(0);
    SetYWLPBStatus(0);
}

// CloseAlbum runs before a byte of the new file is read, so a caller has to settle unsaved changes
// first, as OpenCommand does with AlbumMayGo.
bool TForm1::LoadAlbumFromfile(const QString& fileName)
{
    CloseAlbum();
    AlbumLoadError error;
    QString errorText;
    // The thumbnails of the rows that will be on screen are drawn on the
    // workers while the rest of the file is read; the others are queued once
    // it is read. Until the window is given back (the event loop turns again),
    // the read and the list keep a processor of their own: workers drawing
    // every thumbnail meanwhile, on every processor, made the read of a large
    // album on two processors two to two and a half times as slow.
    ThumbnailQueue& queue = Thumbnails();
    // The queue gets the current size and option now, so that UpdateZooms finds them matching
    // after the load and keeps the thumbnails drawn ahead instead of resetting the queue.
    queue.Reset(ThumbnailSize, OptimizeThumbnails);
    // With 4 usable cores, 3 are spare: up to 3 workers draw during the read. With 1 core none is
    // spare, so nothing is queued ahead, and the limit is still held at 1 worker.
    const int spareCores = UsableCores() - 1;
    const int drawnAhead = spareCores > 0 ? RowsOnScreenAtMost() : 0;
    queue.SetMostWorkers(std::max(spareCores, 1));
    const bool ok = LoadAlbumFromFile(
        fileName, [this](QString& password) { return AskAlbumPassword(this, password); }, error, errorText,
        [&queue, drawnAhead](int index) {
            if (index < drawnAhead)
                queue.Add(Photos[index].Photo);
        });
    if (ok) {
        UpdateZooms();
        // The programs and videos made of it are offered beside it until the
        // user saves work elsewhere.
        RememberAlbumFolder(fileName);
    }
    // Queued, so it runs only when an event loop turns again, after the rows have been built. It
    // is posted after a failed load too; otherwise the limit set above would stay in force for
    // later work.
    QMetaObject::invokeMethod(this, [this] { Thumbnails().SetMostWorkers(0); }, Qt::QueuedConnection);
    // The text and the result are independent: a load can succeed and still bring a message, which
    // is then shown as a warning rather than an error.
    if (!errorText.isEmpty())
        ShowMessage(this, errorText, ok ? MsgIcon::Warning : MsgIcon::Error);
    kdStb->SetPanelText(0, QStringLiteral("Ready"));
    ShowCount();
    return ok;
}

// False means that the album was not written, either because the user kept the damaged file or
// because writing failed. Only the second case shows a failure message here.
bool TForm1::SaveAlbumTofile(const QString& fileName)
{
    // The damaged file may still hold more than was read from it: replacing it
    // is the user's choice.
    if (WouldReplaceDamagedAlbum(fileName)) {
        const QString question =
            QStringLiteral("The album file \"%1\" was damaged when it was opened, and only the %2 photos read from "
                           "it are in the album.\nReplace the damaged file with this album?\n\n"
                           "Choose No to keep the damaged file; Save As can save the album under another name.")
                .arg(QDir::toNativeSeparators(fileName))
                .arg(PhotoCount);
        if (ShowMessage(this, question, MsgIcon::Warning, MsgButtons::YesNo) != MsgResult::Yes)
            return false;
    }
    QString errorText;
    const bool ok = SaveAlbumToFile(
        fileName,
        [this](int done, int total) {
            ShowProgress(done, total);
            // Lets the progress bar repaint while the file is written. User input is held back, so
            // that no click or key can change the album halfway through the save.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        },
        errorText);
    HideProgress();
    if (!ok)
        ShowWriteFailure(this, TWriter::Album, errorText);
    return ok;
}

bool TForm1::OpenCommand()
{
    HideBalloonTip();
    // Asked before the file dialog. Cancelling either one leaves the open album as it is, because
    // it is closed only inside LoadAlbumFromfile.
    if (!AlbumMayGo(QStringLiteral("Do you want to save the changes to the album?")))
        return false;
    const QString fileName = ChooseOpenFileDialog(this, kAlbumFilter);
    if (fileName.isEmpty())
        return false;
    kdStb->SetPanelText(0, QStringLiteral("Loading..."));
    // The load blocks this thread, so the status text has to be painted before it starts.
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
    // An album that was never saved, or whose file has since been moved or deleted, goes to Save
    // As instead of being written to the old path.
    if (!AlbumFileName.isEmpty() && QFileInfo(AlbumFileName).isFile())
        return SaveAlbumTofile(AlbumFileName);
    return SaveAsCommand();
}

bool TForm1::SaveAsCommand()
{
    const QString filter = kAlbumFilter + QStringLiteral("|*.qzalbum");
    const QString fileName = TakeOutputName(this, TWriter::Album,
                                            ChooseSaveFileDialog(this, filter, QStringLiteral(".qzalbum")),
                                            QStringLiteral(".qzalbum"), filter);
    // An empty name means that no output was settled on, and nothing is written.
    return !fileName.isEmpty() && SaveAlbumTofile(fileName);
}

void TForm1::AlbumPropertiesCommand()
{
    EditAlbumProperties(this);
}

void TForm1::SetPasswordCommand()
{
    SetAlbumPassword(this);
}

void TForm1::ReportUnreadablePhoto(int index)
{
    ShowMessage(this,
                QStringLiteral("%1th photo data read fail!\nPhoto data may be corrupted or incorrectly formatted.\n"
                               "This photo will be automatically removed from the album.")
                    .arg(index),
                MsgIcon::Error);
}

// Draws at once on the calling thread, without the queue. On false the user has already been told,
// and the caller still has to take the photo out of the album.
bool TForm1::ZoomBmp(int index, QImage& thumbnail)
{
    if (GetZoomBmp(index, ThumbnailSize, OptimizeThumbnails, thumbnail))
        return true;
    ReportUnreadablePhoto(index);
    return false;
}

// Appends to the end of both ImageList2 and LV2, so index must be the last photo: row, icon and
// photo are matched by position everywhere else.
bool TForm1::Addbmplst(int index)
{
    QImage thumb;
    if (!ZoomBmp(index, thumb)) {
        // The photo has no row or icon yet at this point, unlike at the calls that pass true.
        RemoveImage(index, false);
        return false;
    }
    ImageList2.append(QIcon(QPixmap::fromImage(thumb)));
    auto* item = new QListWidgetItem(ImageList2.last(), Photos[index].Name.Get());
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    // Keeps slots connected to the list from running for a row that the program adds itself.
    QSignalBlocker block(LV2);
    LV2->addItem(item);
    return true;
}

// Made on first use. The other methods take a null queue to mean that no thumbnail is pending. The
// scroll bars are connected inside the same branch, so they are connected only once.
ThumbnailQueue& TForm1::Thumbnails()
{
    if (!thumbnailQueue) {
        thumbnailQueue = std::make_shared<ThumbnailQueue>();
        thumbnailQueue->Reset(ThumbnailSize, OptimizeThumbnails);
        // Called on a worker: the thumbnails are put into the list on this thread.
        thumbnailQueue->SetNotify(
            [this] { QMetaObject::invokeMethod(this, [this] { HarvestThumbnails(); }, Qt::QueuedConnection); });
        // Rows scrolled into view are drawn next.
        connect(LV2->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { ShowVisibleThumbnails(false); });
        connect(LV2->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { ShowVisibleThumbnails(false); });
    }
    return *thumbnailQueue;
}

void TForm1::CancelThumbnails()
{
    if (thumbnailQueue)
        thumbnailQueue->Reset(ThumbnailSize, OptimizeThumbnails);
}

// Looks the photo up by its bytes, not by its row, so the answer stays right after photos have
// been moved. A row out of range gives false.
bool TForm1::ThumbnailPending(int row) const
{
    return thumbnailQueue && row >= 0 && row < PhotoCount && thumbnailQueue->Contains(Photos[row].Photo);
}

int TForm1::ThumbnailWorkers() const
{
    return thumbnailQueue ? thumbnailQueue->Workers() : 0;
}

// Counts rows rather than drawings: two rows that hold the same photo bytes count as 2. Both
// limits are checked because the album can hold photos that have no row yet.
int TForm1::PendingThumbnails() const
{
    int pending = 0;
    for (int row = 0; row < PhotoCount && row < LV2->count(); ++row)
        pending += ThumbnailPending(row) ? 1 : 0;
    return pending;
}

// A null thumbnail means that the photo could not be read; such photos are reported and removed,
// while the others get their icon.
void TForm1::ApplyThumbnail(const QByteArray& bytes, const QImage& thumbnail)
{
    // Every row showing these very bytes (photos may have moved meanwhile;
    // bytes of a photo removed or changed since match no row).
    const QIcon icon = thumbnail.isNull() ? QIcon() : QIcon(QPixmap::fromImage(thumbnail));
    int row = 0;
    while (row < PhotoCount && row < LV2->count() && row < ImageList2.size()) {
        const QByteArray& photo = Photos[row].Photo;
        // Compares address and length, not content. Copies of a QByteArray share one buffer until
        // one is changed, so this finds the photo cheaply, and the buffer held by bytes keeps its
        // address from being reused meanwhile.
        if (photo.constData() != bytes.constData() || photo.size() != bytes.size()) {
            ++row;
            continue;
        }
        if (thumbnail.isNull()) {
            // While a dialog is open (a generator reading the photos), the
            // photo stays until it has closed.
            if (QApplication::activeModalWidget()) {
                // Kept for HarvestThumbnails, which tries again in 250 ms. If a dialog is still
                // open then, the bytes land here again and another wait begins.
                unreadableLater.append(bytes);
                QTimer::singleShot(250, this, [this] { HarvestThumbnails(); });
                return;
            }
            // If rows 2 and 3 share these bytes, row 2 is removed, the old row 3 moves up to 2,
            // and the next turn of the loop reports and removes it as well.
            ReportUnreadablePhoto(row);
            RemoveImage(row, true);  // row now holds the next photo
            continue;
        }
        ImageList2[row] = icon;
        QSignalBlocker block(LV2);
        LV2->item(row)->setIcon(icon);
        ++row;
    }
}

void TForm1::HarvestThumbnails()
{
    // A message about an unreadable photo runs its own event loop: thumbnails
    // finished meanwhile are taken by the loop below, not by a nested call.
    if (harvestingThumbnails || !thumbnailQueue)
        return;
    harvestingThumbnails = true;
    // The list is emptied before the loop because ApplyThumbnail may append to unreadableLater
    // again; walking the member itself while it grows would not be valid.
    const QList<QByteArray> unreadable = std::exchange(unreadableLater, {});
    for (const QByteArray& bytes : unreadable)
        ApplyThumbnail(bytes, QImage());
    for (;;) {
        const std::vector<ThumbnailQueue::Finished> finished = thumbnailQueue->TakeFinished();
        if (finished.empty())
            break;
        for (const ThumbnailQueue::Finished& f : finished)
            ApplyThumbnail(f.Bytes, f.Thumbnail);
    }
    harvestingThumbnails = false;
}

QIcon TForm1::Thumbnail(int index)
{
    if (ThumbnailPending(index)) {
        // A copy, not a reference: ApplyThumbnail may remove this photo and goes on comparing the
        // bytes with the rows after it.
        const QByteArray bytes = Photos[index].Photo;
        QImage thumbnail;
        thumbnailQueue->Take(bytes, thumbnail);
        ApplyThumbnail(bytes, thumbnail);
    }
    // After a removal this is the icon of the photo that moved into the place. Past the end,
    // value() gives an empty icon.
    return ImageList2.value(index);
}

void TForm1::WaitForThumbnails()
{
    // In order, so that unreadable photos are reported and removed in order
    // (thumbnails finished meanwhile are not put in from the event loop).
    const bool harvesting = std::exchange(harvestingThumbnails, true);
    int row = 0;
    while (row < PhotoCount && row < LV2->count()) {
        const int count = PhotoCount;
        if (ThumbnailPending(row))
            Thumbnail(row);
        // Each turn either moves on a row or leaves a shorter album, so the loop comes to an end.
        // A photo kept because a dialog is open does not change the count and is passed over.
        if (PhotoCount == count)
            ++row;  // else the photo was removed and row holds the next one
    }
    harvestingThumbnails = harvesting;
}

// Rows come in ascending order, and those only partly in view are included. A hidden list gives
// none, so callers neither reorder nor wait for anything.
QList<int> TForm1::VisibleRows() const
{
    QList<int> rows;
    if (!LV2->isVisible())
        return rows;
    const QRect view = LV2->viewport()->rect();
    for (int row = 0; row < LV2->count(); ++row)
        if (LV2->visualItemRect(LV2->item(row)).intersects(view))
            rows << row;
    return rows;
}

// An upper bound worked out from sizes alone, since during a load the rows do not exist yet. A
// view of 800 x 600 with thumbnails of 128 gives 6 columns and 4 + 1 lines, so 30; the extra line
// covers one cut off at the edge.
int TForm1::RowsOnScreenAtMost() const
{
    if (!LV2->isVisible())
        return 0;
    // Every row is at least a thumbnail wide and high.
    const QSize view = LV2->viewport()->size();
    const int side = std::max(ThumbnailSize, 1);
    return std::max(view.width() / side, 1) * (view.height() / side + 1);
}

void TForm1::ShowVisibleThumbnails(bool wait)
{
    if (!thumbnailQueue)
        return;
    const QList<int> rows = VisibleRows();
    // The first row on screen goes to the very front.
    for (auto it = rows.crbegin(); it != rows.crend(); ++it)
        if (ThumbnailPending(*it))
            thumbnailQueue->Add(Photos[*it].Photo, true);
    if (!wait)
        return;
    // From last to first, because an unreadable photo is removed on the way: taking out row 7 does
    // not renumber rows 5 and 6, which are still to come.
    for (int i = rows.size() - 1; i >= 0; --i)
        Thumbnail(rows[i]);
}

// Rebuilds rows and icons together from Photos, which keeps their positions matched. It serves a
// newly loaded album as well as a change of size or option.
bool TForm1::UpdateZooms()
{
    {
        QSignalBlocker block(LV2);
        LV2->clear();
    }
    ImageList2.clear();
    LV2->setIconSize(QSize(ThumbnailSize, ThumbnailSize));
    ThumbnailQueue& queue = Thumbnails();
    // After a load the queue already matches and its work is kept. After a change of size or
    // option it differs, and thumbnails of the old kind must not reach the new rows.
    if (queue.Size() != ThumbnailSize || queue.Optimize() != OptimizeThumbnails)
        queue.Reset(ThumbnailSize, OptimizeThumbnails);

    // Every photo gets its row at once, showing the empty frame until its
    // thumbnail is drawn; thumbnails already drawn (or being drawn) are kept.
    const QIcon frame(QPixmap::fromImage(ThumbnailFrame(ThumbnailSize)));
    {
        QSignalBlocker block(LV2);
        for (int i = 0; i < PhotoCount; ++i) {
            queue.Add(Photos[i].Photo);
            ImageList2.append(frame);
            auto* item = new QListWidgetItem(frame, Photos[i].Name.Get());
            item->setFlags(item->flags() | Qt::ItemIsEditable);
            LV2->addItem(item);
        }
    }
    // Those finished meanwhile come with the next turn of the event loop.
    ShowVisibleThumbnails(true);
    return true;
}

// Redraws one photo at once after its bytes have changed. A queued result for the former bytes no
// longer matches any row, so it cannot overwrite this icon.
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

// Returns true if at least one photo stayed in the album, which callers use to decide on
// AlbumModified. With reportFailures off, only the message given here is left out; ZoomBmp still
// reports a photo it cannot draw.
bool TForm1::AddFiles(const QStringList& files, bool reportFailures)
{
    bool any = false;
    kdStb->SetPanelText(0, QStringLiteral("Adding photos..."));
    AddPictures(files, true, [&](int i, const PhotoImportResult& r) {
        // A photo whose thumbnail cannot be drawn is taken out again: it is
        // refused as any other file is.
        const bool added = r.Ok && Addbmplst(r.Index);
        any |= added;
        if (!added && reportFailures)
            ShowMessage(this, PhotoImportFailureText(files.at(i), r.ErrorText), MsgIcon::Error);
        ShowProgress(i + 1, files.size());
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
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
    // The folder is taken up only if the file remembered from last time still exists; otherwise
    // the dialog gets an empty start folder.
    if (!last.isEmpty() && QFileInfo(last).isFile())
        startFolder = QFileInfo(last).absolutePath();
    const QStringList files = TPhotoOpenDialog::getOpenFileNames(
        this, QStringLiteral("Hold down the Ctrl or Shift key to select multiple files at once"), startFolder,
        PhotoFileFilter());
    if (files.isEmpty())
        return;
    // Only a photo added changes the album; refused files leave it as it was.
    if (AddFiles(files, true))
        AlbumModified = true;
    // Remembered even when every chosen file was refused, so the next dialog still opens in the
    // same folder.
    WriteRegString(QStringLiteral("History"), QStringLiteral("AddPicture"), files.first());
    CheckPhotoSize();
}

// Folders and names that are not existing files are passed over without a message.
void TForm1::FinishDropped(const QStringList& files)
{
    QStringList existing;
    for (const QString& f : files)
        if (QFileInfo(f.trimmed()).isFile())
            existing << f.trimmed();
    if (AddFiles(existing, false))
        AlbumModified = true;
}

void TForm1::dragEnterEvent(QDragEnterEvent* event)
{
    // Any URL is let in at this stage; dropEvent then keeps only those that name local files.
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
    // RGB32 has no alpha channel, so transparency in the clipboard image is not carried into the
    // 24-bit photo.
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
    // The question is put only when at least one photo exceeds the limit.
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
        // Only a photo that was really shrunk needs a new thumbnail; the others keep theirs.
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
    // The marks are set before the early return, so they agree with the size even when the current
    // one is chosen again.
    for (QAction* item : std::as_const(ThumbSizeItems))
        item->setChecked(item->objectName() == QStringLiteral("ThumbSize%1").arg(size));
    if (size == ThumbnailSize)
        return;
    ThumbnailSize = size;
    // UpdateZooms sees that the queue still has the old size and resets it before adding the
    // photos.
    UpdateZooms();
}

void TForm1::ToggleOptimizeThumbnails()
{
    // The member is the source of the state and the menu item follows it, so the method works the
    // same when it is not called from the menu.
    OptimizeThumbnails = !OptimizeThumbnails;
    OptimizeThumbs1->setChecked(OptimizeThumbnails);
    UpdateZooms();
}

void TForm1::Toggle2160P()
{
    ScaleFor2160P = !ScaleFor2160P;
    Scale2160P1->setChecked(ScaleFor2160P);
    // The second item may not exist; when it does, both have to show the same state.
    if (Scale2160P2)
        Scale2160P2->setChecked(ScaleFor2160P);
    // Written at each change, as 1 or 0, rather than being held until the program closes.
    WriteIniInt(AppSection, QStringLiteral("ScaleFor2160P"), ScaleFor2160P ? 1 : 0,
                SettingsFolder + QStringLiteral("qzalbum.ini"));
}
