/*
 * Offers the frame pictures of a folder in a list and, on OK, lays the chosen one over the
 * selected album photos or removes their frame. The caller fills SelectedPhotos before OK and
 * finds the photos that were rewritten in ChangedPhotos afterwards. The work goes straight into
 * the shared album state: Photos receives the new streams and AlbumModified is raised when at
 * least one changed.
 */
#include "dialogs/TForm62.h"

#include "album/AlbumModel.h"
#include "dialogmodels/FramePictures.h"
#include "platform/Folders.h"
#include "platform/FormControls.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <QGuiApplication>
#include <QListWidget>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

// The "Clear" row's icon: a white square crossed out.
QIcon ClearIcon()
{
    QImage icon(32, 32, QImage::Format_RGB32);
    icon.fill(Qt::white);
    QPainter painter(&icon);
    painter.setPen(QPen(QColor(200, 0, 0), 3));
    painter.drawLine(6, 6, 25, 25);
    painter.drawLine(25, 6, 6, 25);
    painter.setPen(QPen(Qt::gray, 1));
    // A one-pixel pen paints one pixel beyond the given width and height, so 31 reaches the last
    // row and column of the 32-pixel icon.
    painter.drawRect(0, 0, 31, 31);
    return QIcon(QPixmap::fromImage(icon));
}

}  // namespace

TForm62::TForm62(QWidget* owner, const QString& programFolder) : QDialog(owner)
{
    setObjectName(QStringLiteral("Form62"));
    setWindowTitle(QStringLiteral("Add frame"));
    folder_ = programFolder.isEmpty() ? ProgramFolder() : IncludeTrailingSlash(programFolder);
    ListView1 = MakeIconList(this, QStringLiteral("ListView1"), QSize(96, 64));
    BitBtn1 = MakeButton(this, QStringLiteral("BitBtn1"), QStringLiteral("&Ok"));
    BitBtn2 = MakeButton(this, QStringLiteral("BitBtn2"), QStringLiteral("&Cancel"));
    Pb = MakeNamed<QProgressBar>(this, QStringLiteral("Pb"));
    Pb->setValue(0);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ListView1, 1);
    layout->addLayout(OkCancelRow(BitBtn1, BitBtn2));
    layout->addWidget(Pb);
    connect(BitBtn1, &QPushButton::clicked, this, &TForm62::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    resize(560, 420);
    // Must come after folder_ and ListView1 are set, since it fills the list from both.
    FormCreate();
}

void TForm62::FormCreate()
{
    UpdateFrameList(folder_);
}

void TForm62::UpdateFrameList(const QString& folder)
{
    ListView1->clear();
    // The item appends itself to the list it gets as parent. Being created first keeps it at row
    // 0, which BitBtn1Click takes to mean "no frame".
    auto* clear = new QListWidgetItem(ClearIcon(), QStringLiteral("Clear"), ListView1);
    clear->setData(Qt::UserRole, QString());
    // The leading :: picks the free function; the bare name would find this member instead.
    for (const TFrameListEntry& entry : ::UpdateFrameList(folder)) {
        auto* item = new QListWidgetItem(QIcon(QPixmap::fromImage(entry.Icon)), entry.Caption, ListView1);
        item->setData(Qt::UserRole, entry.FileName);
        item->setData(Qt::UserRole + 1, entry.StateIndex);
    }
}

void TForm62::BitBtn1Click()
{
    const int row = ListView1->currentRow();
    // A current row can remain after its selection is cleared, so both are tested. The row test
    // comes first because currentItem() is null when there is no current row.
    if (row < 0 || !ListView1->currentItem()->isSelected()) {
        ShowMessage(this, QStringLiteral("Please first select the frame you want to use!"), MsgIcon::Error);
        return;
    }
    TFramePicture frame;
    // Stays null for row 0, which is how FramePhotoStream is told to clear.
    TFramePicture* chosen = nullptr;
    if (row > 0) {
        QString error;
        if (!frame.Load(ListView1->item(row)->data(Qt::UserRole).toString(), &error)) {
            // A frame that cannot be read adds no frame; the photos stay.
            ShowMessage(this, QStringLiteral("Add frame failed: ") + error, MsgIcon::Error);
            return;
        }
        chosen = &frame;
    }
    // The loop below runs processEvents, so a second click on OK could otherwise start this
    // handler again in the middle of the work.
    BitBtn1->setEnabled(false);
    // With an empty selection the maximum is 1, because a range of 0 to 0 turns the bar into an
    // endless busy indicator.
    Pb->setRange(0, std::max<int>(1, static_cast<int>(SelectedPhotos.size())));
    Pb->setValue(0);
    if (ShowStatus)
        ShowStatus(QStringLiteral("Adding frame..."));
    QApplication::processEvents();
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    ChangedPhotos.clear();
    QStringList zoomFailures;
    for (int index : std::as_const(SelectedPhotos)) {
        // The negative test must precede the casts to size_t. A stale index is skipped: with
        // PhotoCount 5, index 5 is passed over.
        if (index >= 0 && index < PhotoCount && index < static_cast<int>(Photos.size())) {
            QByteArray out;
            QString error;
            switch (FramePhotoStream(Photos[static_cast<std::size_t>(index)].Photo, chosen, out, &error)) {
            case FrameOutcome::Framed:
            case FrameOutcome::Cleared:
                // The stream is replaced only on these two outcomes, so a failed attempt leaves
                // the photo's old data in place.
                Photos[static_cast<std::size_t>(index)].Photo = std::move(out);
                ChangedPhotos.append(index);
                break;
            case FrameOutcome::ZoomFailed:
                zoomFailures.append(QString::number(index + 1));
                break;
            case FrameOutcome::Unchanged:
            case FrameOutcome::Failed:
                break;
            }
        }
        // Counts skipped and failed photos too, so the bar still reaches its end.
        Pb->setValue(Pb->value() + 1);
        QApplication::processEvents();
    }
    QGuiApplication::restoreOverrideCursor();
    // Only ever raised here: a run without changes must not drop the mark of earlier edits.
    if (!ChangedPhotos.isEmpty())
        AlbumModified = true;
    if (ShowStatus)
        ShowStatus(QStringLiteral("Ready"));
    // A frame that cannot be scaled leaves those photos as they were.
    if (!zoomFailures.isEmpty())
        ShowMessage(this, QStringLiteral("Add frame failed: Zoom failed!"), MsgIcon::Error);
    BitBtn1->setEnabled(true);
    accept();
}
