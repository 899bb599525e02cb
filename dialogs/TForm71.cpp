/*
 * Shows a notice that ghost edges seen while a video is generated are only a display effect. A
 * one-second timer blinks the doubled pictures over the plain ones to imitate the ghosting, while
 * a spoken tip plays if sound tips are on. Near the end of that sound the timer points a balloon
 * at the OK button. The balloon is not a child of this dialog's layout, so clicks, closing and
 * destruction each hide it explicitly.
 */
#include "dialogs/TForm71.h"

#include "album/AppState.h"
#include "album/BalloonTip.h"
#include "album/Settings.h"
#include "album/qzPlayer.h"
#include "platform/Folders.h"
#include "platform/FormControls.h"

#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A small picture of a frame with its doubled edge, drawn here.
QPixmap NoticePicture(bool doubled)
{
    QImage image(160, 120, QImage::Format_RGB32);
    image.fill(QColor(40, 60, 90));
    QPainter painter(&image);
    painter.fillRect(20, 15, 120, 90, QColor(200, 170, 90));
    if (doubled) {
        // The strips continue the frame where it ends, at x = 20 + 120 = 140 and y = 15 + 90 =
        // 105, and are half transparent to look like a ghost.
        painter.fillRect(140, 15, 12, 90, QColor(200, 170, 90, 140));
        painter.fillRect(20, 105, 120, 10, QColor(200, 170, 90, 140));
    }
    return QPixmap::fromImage(image);
}

}  // namespace

TForm71::TForm71(QWidget* owner, const QString& programFolder) : QDialog(owner)
{
    setObjectName(QStringLiteral("Form71"));
    setWindowTitle(QStringLiteral("视频生成过程中看到的重影现像是正常的，在视频文件中是不存在的"));
    const auto picture = [this](const char* name, bool doubled, bool hidden) {
        auto* label = MakeNamed<QLabel>(this, QString::fromLatin1(name));
        label->setPixmap(NoticePicture(doubled));
        label->setVisible(!hidden);
        return label;
    };
    Image1 = picture("Image1", false, false);
    Image2 = picture("Image2", true, true);
    Image3 = picture("Image3", false, false);
    Image4 = picture("Image4", true, true);
    Memo1 = MakeNamed<QPlainTextEdit>(this, QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    // Mouse presses over a text area go to its viewport, so a filter on Memo1 itself would miss
    // them.
    Memo1->viewport()->installEventFilter(this);
    Memo1->setPlainText(QStringLiteral(
        "生成视频时，为了得到视频格式固定的分辨率，每一帧画面都在显卡上进行缩放，"
        "所以在预览窗口的右边和下边可能会看到重影。\r\n"
        "这只是生成过程中的显示现象，生成的视频文件中不会出现重影，请放心。"));
    BitBtn1 = MakeButton(this, QStringLiteral("BitBtn1"), QStringLiteral("确定，我知道了(&K)"));
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    auto* pictures = new QGridLayout;
    pictures->addWidget(Image1, 0, 0);
    // Shares the cell with Image1 and, being created later, lies on top. Image1 stays visible, so
    // the cell keeps its size while this one blinks.
    pictures->addWidget(Image2, 0, 0);
    pictures->addWidget(Image3, 0, 1);
    pictures->addWidget(Image4, 0, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(pictures);
    layout->addWidget(Memo1, 1);
    layout->addWidget(BitBtn1, 0, Qt::AlignRight);
    connect(Timer1, &QTimer::timeout, this, &TForm71::Timer1Timer);
    connect(BitBtn1, &QPushButton::clicked, this, &TForm71::BitBtn1Click);
    FormCreate(programFolder.isEmpty() ? ProgramFolder() : IncludeTrailingSlash(programFolder));
    Timer1->start();
}

TForm71::~TForm71()
{
    // Covers ways out that bring no close event.
    Timer1->stop();
    HideBalloonTip();
}

void TForm71::FormCreate(const QString& programFolder)
{
    Player = std::make_unique<TqzPlayer>();
    const QString tip = programFolder + QStringLiteral("soundtip/023.mp3");
    // A missing registry value reads as 0, which leaves the sound on; only 1 switches it off.
    const bool switchedOff = !UseSoundTip || ReadRegInt(QStringLiteral("Application"), QStringLiteral("PlaySoundTiping"), 0) == 1;
    if (QFileInfo(tip).isFile() && !switchedOff && Player->Open(tip))
        Player->Play();
}

void TForm71::Timer1Timer()
{
    // isHidden reads the label's own flag. isVisible would also be false whenever the dialog
    // itself is not shown, and the blink would stick.
    Image2->setVisible(Image2->isHidden());
    Image4->setVisible(Image4->isHidden());
    // Applies only while the sound plays: with a length of 8000 the balloon comes from position
    // 7990 on.
    if (Player && Player->Playing() && Player->GetPosition() >= Player->GetLength() - 10)
        ShowBalloonTip(BitBtn1, QStringLiteral("提示"), QStringLiteral("点击此处关闭本窗口，继续生成视频。"));
}

void TForm71::BitBtn1Click()
{
    HideBalloonTip();
    accept();
}

void TForm71::FormClick()
{
    HideBalloonTip();
}

void TForm71::Memo1Click()
{
    HideBalloonTip();
}

void TForm71::closeEvent(QCloseEvent* event)
{
    HideBalloonTip();
    // A timer keeps running in a hidden window, so a later tick could bring the balloon back.
    Timer1->stop();
    if (Player && Player->Playing())
        Player->Stop();
    QDialog::closeEvent(event);
}

bool TForm71::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Memo1->viewport() && event->type() == QEvent::MouseButtonPress)
        Memo1Click();
    return QDialog::eventFilter(watched, event);
}

void TForm71::mousePressEvent(QMouseEvent* event)
{
    // Reached by presses on the bare dialog and on the pictures, since a plain label passes them
    // to its parent.
    FormClick();
    QDialog::mousePressEvent(event);
}
