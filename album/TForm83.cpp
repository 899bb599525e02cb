/*
 * Lets the user choose the folder for temporary files by typing, browsing or searching the mounted
 * volumes. All three ways end in the text of Edit1, which UpdateFreeSpace measures and
 * BitBtn1Click stores in the settings; until then no setting changes. The search takes its volumes
 * from the Volumes function and compares them with the folders already in use through PathFree.
 * Both functions can be replaced after construction.
 */
#include "album/TForm83.h"

#include "album/Settings.h"
#include "platform/MessageBox.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStorageInfo>

namespace {

const QString kAppSection = QStringLiteral("Application");
const QString kTempPath = QStringLiteral("TempPath");
const QString kFolderName = QStringLiteral("qzalbum_tempfiles");
// In bytes; exactly this amount still counts as enough, because the test is "less than".
constexpr std::int64_t kTooLittleFree = 1000000000;

bool IsRealLocalFileSystem(const QByteArray& type)
{
    static const QList<QByteArray> pseudo = {
        "tmpfs",  "devtmpfs", "ramfs",  "proc",      "sysfs",    "cgroup",     "cgroup2",
        "squashfs", "iso9660", "udf",   "devpts",    "debugfs",  "tracefs",    "securityfs", "pstore",
        "bpf",    "mqueue",   "hugetlbfs", "autofs", "fusectl",  "configfs",   "efivarfs", "binfmt_misc",
        "nfs",    "nfs4",     "cifs",   "smb3",      "smbfs",    "sshfs",      "fuse.sshfs", "9p",
        "nsfs",   "rpc_pipefs", "selinuxfs"};
    // The match is exact, so a type missing from the list, such as "ext4", counts as real, while
    // an empty type does not.
    return !type.isEmpty() && !pseudo.contains(type);
}

QString WithSlash(const QString& folder)
{
    // "/data" becomes "/data/", and "/" stays as it is.
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

} // namespace

QList<FixedVolume> ListFixedVolumes()
{
    QList<FixedVolume> volumes;
    QList<QByteArray> devices;
    for (const QStorageInfo& info : QStorageInfo::mountedVolumes()) {
        if (!info.isValid() || !info.isReady() || info.isReadOnly() || !IsRealLocalFileSystem(info.fileSystemType()))
            continue;
        // Only folders the user can make a folder in, each device once (bind
        // mounts show one device in several places).
        const QFileInfo root(info.rootPath());
        if (!root.isDir() || !root.isWritable() || devices.contains(info.device()))
            continue;
        // Recorded only once a mount has passed every check, so a read-only mount of a device does
        // not hide a writable mount of the same device that comes later.
        devices << info.device();
        volumes.append({info.rootPath(), info.bytesAvailable()});
    }
    return volumes;
}

void SortVolumesByFree(QList<FixedVolume>& volumes)
{
    // Example with 10, 30, 20 free: the first pass swaps 10 and 30, giving 30, 10, 20; the second
    // swaps 10 and 20, giving 30, 20, 10. Entries with equal space are not swapped with each
    // other, but swaps with others can still change their order.
    for (qsizetype i = 0; i < volumes.size(); ++i)
        for (qsizetype j = i + 1; j < volumes.size(); ++j)
            if (volumes[j].FreeBytes > volumes[i].FreeBytes)
                std::swap(volumes[i], volumes[j]);
}

TForm83::TForm83(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("Form83"));
    setWindowTitle(QStringLiteral("Temporary folder location"));
    // Must be set before the UpdateFreeSpace call at the end of the constructor, which already
    // uses it.
    PathFree = [](const QString& path) { return GetPathDiskFree(path); };
    Volumes = ListFixedVolumes;

    Label1 = new QLabel(QStringLiteral("Path:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Button1 = new QPushButton(QStringLiteral("&Browse for folder location..."), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = new QPushButton(QStringLiteral("&Automatic search for the best location"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    StaticText1 = new QLabel(this);
    StaticText1->setObjectName(QStringLiteral("StaticText1"));
    BitBtn1 = new QPushButton(QStringLiteral("&Ok"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("&Cancel"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));

    auto* grid = new QGridLayout(this);
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(Edit1, 0, 1, 1, 2);
    grid->addWidget(Button1, 1, 1);
    grid->addWidget(Button2, 1, 2);
    grid->addWidget(StaticText1, 2, 0, 1, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    grid->addLayout(buttons, 3, 0, 1, 3);

    connect(Button1, &QPushButton::clicked, this, &TForm83::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm83::Button2Click);
    connect(BitBtn1, &QPushButton::clicked, this, &TForm83::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(Edit1, &QLineEdit::editingFinished, this, &TForm83::UpdateFreeSpace);

    QString temp;
    GetTempFolder(temp);
    Edit1->setText(ReadRegString(kAppSection, kTempPath, temp));
    // Setting the text from code does not emit editingFinished, so the free-space line has to be
    // refreshed by hand here and after the other setText calls.
    UpdateFreeSpace();
}

void TForm83::UpdateFreeSpace()
{
    const std::int64_t free = PathFree(Edit1->text());
    QString text = QStringLiteral("Folder disk space remaining: ") + FormatByteSize(free);
    const bool tooLittle = free < kTooLittleFree;
    if (tooLittle)
        text += QStringLiteral(" , The remaining space is too small!");
    StaticText1->setText(text);
    // Starts from the dialog's palette, not the label's, so the normal text colour comes back
    // after the label has been red.
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, tooLittle ? QColor(Qt::red) : palette().color(QPalette::WindowText));
    StaticText1->setPalette(pal);
    QFont font = StaticText1->font();
    font.setBold(tooLittle);
    StaticText1->setFont(font);
}

void TForm83::Button1Click()
{
    const QString folder =
        QFileDialog::getExistingDirectory(this, QStringLiteral("Select a location as a temporary folder"), Edit1->text());
    // A cancelled folder dialog returns an empty string, and the old path stays.
    if (!folder.isEmpty())
        Edit1->setText(WithSlash(folder));
    UpdateFreeSpace();
}

void TForm83::BitBtn1Click()
{
    // Text that is empty or names no existing folder is not stored and the former setting remains,
    // but the dialog still closes as accepted.
    if (!Edit1->text().isEmpty() && QFileInfo(Edit1->text()).isDir())
        WriteRegString(kAppSection, kTempPath, Edit1->text());
    accept();
}

void TForm83::Button2Click()
{
    // Without a Volumes function the search gets an empty list and only refreshes the free-space
    // line.
    SearchBestLocation(Volumes ? Volumes() : QList<FixedVolume>{});
}

// Takes the list by value because it sorts its own copy. A folder already in use is recommended if
// it has as much free space as the best volume; otherwise the user is offered a new folder on each
// volume in turn, largest free space first.
void TForm83::SearchBestLocation(QList<FixedVolume> volumes)
{
    SortVolumesByFree(volumes);
    QString temp;
    GetTempFolder(temp);
    const QString system = WithSlash(QDir::tempPath());
    const auto recommend = [this](const QString& folder) {
        Edit1->setText(folder);
        ShowMessage(this, QStringLiteral("Recommended best temporary folder location is: ") + folder,
                    MsgIcon::Information);
    };
    if (!volumes.isEmpty()) {
        const std::int64_t best = volumes.first().FreeBytes;
        // Equal free byte counts are taken to mean that the folder lies on the best volume. The
        // program's own temporary folder is tried before the system's, so it wins when both match.
        if (!temp.isEmpty() && best == PathFree(temp)) {
            recommend(temp);
        } else if (best == PathFree(system)) {
            recommend(system);
        } else {
            for (const FixedVolume& volume : volumes) {
                const QString question =
                    volume.Root
                    + QStringLiteral(": Remaining space is relatively large, and whether to automatically create a "
                                     "folder under the disk as a temporary folder?");
                // Declining moves on to the next volume; declining them all leaves Edit1
                // unchanged.
                if (ShowMessage(this, question, MsgIcon::Question, MsgButtons::YesNo) != MsgResult::Yes)
                    continue;
                // A root of "/data" gives "/data/qzalbum_tempfiles", and "/" gives
                // "/qzalbum_tempfiles" without a doubled slash.
                const QString folder = WithSlash(volume.Root) + kFolderName;
                QDir().mkpath(folder);
                // Whether the folder exists now decides, not the result of mkpath, so one left
                // from an earlier search is accepted as well. The folder stays on disk even if the
                // dialog is cancelled afterwards.
                if (QFileInfo(folder).isDir()) {
                    Edit1->setText(folder + QLatin1Char('/'));
                    ShowMessage(this,
                                QStringLiteral("Have created folders: ") + folder
                                    + QStringLiteral(", It is recommended to use the folder as a temporary file."),
                                MsgIcon::Information);
                    break;
                }
                // After this message the loop goes on with the volume that has the next most free
                // space.
                ShowMessage(this,
                            QStringLiteral("Create a folder: ") + folder
                                + QStringLiteral(" Failed! Click \"OK\" to continue to search for the best location."),
                            MsgIcon::Error);
            }
        }
    }
    UpdateFreeSpace();
}
