// The main window's commands that change a photo's picture in place: the
// automatic scaling switch, the adjustment dialog and the round trip through
// the outside image editor.
#include "app/TForm1.h"

#include "album/AlbumModel.h"
#include "album/AppState.h"
#include "album/BalloonTip.h"
#include "album/ChosenPicture.h"
#include "album/PhotoImport.h"
#include "album/Settings.h"
#include "album/TForm27.h"
#include "album/kdImageView.h"
#include "platform/Bitmap.h"
#include "platform/Folders.h"
#include "platform/MessageBox.h"
#include "platform/Registry.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QMenu>
#include <QProcess>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace {

const QString kEditorKey = QStringLiteral("\\Software\\Quorvel图像处理系统\\Path");
const QString kEditorMissing = QStringLiteral("未找到《Quorvel图像处理系统》。");

QString EditorProgram()
{
    Registry registry(RegRoot::HKEY_CURRENT_USER);
    if (!registry.OpenKeyReadOnly(kEditorKey))
        return QString();
    return registry.ReadString(QStringLiteral("AppEXE"));
}

} // namespace

void TForm1::BuildPhotoEditCommands()
{
    auto addButton = [this](const char* name, const QString& caption) {
        auto* button = new QToolButton(ToolBar1);
        button->setObjectName(QString::fromLatin1(name));
        button->setText(caption);
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        ToolBar1->addWidget(button);
        return button;
    };
    ToolButton23 = addButton("ToolButton23", QStringLiteral("Adjustment"));
    connect(ToolButton23, &QToolButton::clicked, this, &TForm1::ToolButton23Click);
    ToolButton19 = addButton("ToolButton19", QStringLiteral("处理相片"));
    ToolButton19->setProperty("Tag", 0);
    connect(ToolButton19, &QToolButton::clicked, this, &TForm1::N23Click);

    N23 = new QAction(QStringLiteral("使用《Quorvel图像处理系统》编辑相片(&E)"), this);
    N23->setObjectName(QStringLiteral("N23"));
    connect(N23, &QAction::triggered, this, &TForm1::N23Click);
    N130 = new QAction(QStringLiteral("Auto scale photos"), this);
    N130->setObjectName(QStringLiteral("N130"));
    N130->setCheckable(true);
    N135 = new QAction(QStringLiteral("添加照片时自动进行缩放"), this);
    N135->setObjectName(QStringLiteral("N135"));
    N135->setCheckable(true);
    // Either item flips the switch; the handler sets both check marks.
    connect(N130, &QAction::triggered, this, [this] {
        N130->setChecked(!N130->isChecked());
        N130Click();
    });
    connect(N135, &QAction::triggered, this, [this] {
        N130->setChecked(!N135->isChecked());
        N130Click();
    });
    if (E1)
        E1->addActions({N23, N130});
    if (LV2)
        LV2->addAction(N135);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
}

void TForm1::N130Click()
{
    N130->setChecked(!N130->isChecked());
    AutoScalePhoto = N130->isChecked();
    N135->setChecked(AutoScalePhoto);
    WriteIniInt(AppSection, QStringLiteral("AutoScalePhoto"), AutoScalePhoto ? 1 : 0,
                SettingsFolder + QStringLiteral("qzalbum.ini"));
}

void TForm1::ToolButton23Click()
{
    HideBalloonTip();
    const int index = SelectedIndex();
    if (index < 0) {
        ShowMessage(this, QStringLiteral("Please select a photo."), MsgIcon::Warning);
        return;
    }
    Bitmap photo;
    if (!DecodeAlbumPhoto(index, photo)) {
        // Nothing to adjust: the dialog would show an empty picture and OK
        // would replace the photo by it. The photo itself stays.
        ShowMessage(this,
                    QStringLiteral("%1th photo data read fail!\nPhoto data may be corrupted or incorrectly formatted.")
                        .arg(index),
                    MsgIcon::Error);
        return;
    }
    TForm27 form(this);
    if (!form.kdImg->LoadFromBitmap(photo))
        return;
    if (form.exec() != QDialog::Accepted)
        return;
    Bitmap flat;
    if (!form.kdImg->FlattenToBitmap(flat, false))
        return;
    flat.SetPixelFormat(PixelFormat::pf24bit);
    if (UpdatePictureData(index, flat))
        updatezoombmp(index);
}

void TForm1::N23Click()
{
    const int index = SelectedIndex();
    if (index < 0) {
        ShowMessage(this, QStringLiteral("请首先选中要编辑的相片。"), MsgIcon::Error);
        return;
    }
    const QString editor = EditorProgram();
    if (editor.isEmpty() || !QFileInfo(editor).isFile()) {
        ShowMessage(this, kEditorMissing, MsgIcon::Error);
        return;
    }
    // The exchange file lives in our private temporary folder; an earlier
    // one of ours is replaced.
    const QString folder = PrivateTempFolder();
    const QString file = folder + QStringLiteral("IMAGE_EDIT.bmp");
    Bitmap photo;
    QFile::remove(file);
    if (folder.isEmpty() || !DecodeAlbumPhoto(index, photo) || !photo.ToQImage().save(file, "BMP")) {
        QFile::remove(file);
        ShowMessage(this, QStringLiteral("保存临时文件失败！"), MsgIcon::Error);
        return;
    }
    const QFileInfo info(file);
    editFile = file;
    editFileStamp = info.lastModified().toMSecsSinceEpoch();
    editFileSize = info.size();
    editIndex = index;

    // The editor runs on its own, beyond the album's life; it is started for
    // every hand-over.
    if (!QProcess::startDetached(editor, {file})) {
        ShowMessage(this, kEditorMissing, MsgIcon::Error);
        return;
    }
    Timer1Tag = 1;
    Timer1->start();
}

void TForm1::Timer1Timer()
{
    const bool foreground = IsForegroundWindow ? IsForegroundWindow() : isActiveWindow();
    if (!foreground) {
        Timer1Tag = 2;
        return;
    }
    if (Timer1Tag != 2)
        return;
    Timer1->stop();
    const QFileInfo info(editFile);
    if (editFile.isEmpty() || !info.exists() ||
        (info.lastModified().toMSecsSinceEpoch() == editFileStamp && info.size() == editFileSize))
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The photo that was handed over, read as every picture file from outside
    // is (whatever the editor saved it as); the album may have lost it
    // meanwhile.
    QImage picture;
    const Bitmap edited = editIndex >= 0 && editIndex < PhotoCount
                                  && ReadChosenPicture(editFile, DrawnWithin(0), picture)
                              ? PictureOnWhite(picture)
                              : Bitmap();
    if (!edited.IsEmpty() && UpdatePictureData(editIndex, edited)) {
        updatezoombmp(editIndex);
        QFile::remove(editFile);
        editFile.clear();
    }
    QApplication::restoreOverrideCursor();
}
