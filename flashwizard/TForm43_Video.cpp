/*
 * Plays an opening video in a widget, stepped by a 30 ms timer and not by the file's own frame
 * rate. Open fetches the first frame and tries the sound, Play starts both from zero, and Tick
 * asks PositionMs for the time, fetches the frame due then and asks for a repaint. paintEvent
 * draws whatever picture_ holds, so the picture outlives Stop and goes only with Close.
 */
#include "flashwizard/TForm43_Video.h"

#include "platform/WizardControls.h"

#include <QFileInfo>
#include <QPainter>
#include <QTimer>

#include <algorithm>

bool IsOpeningVideoFile(const QString& fileName)
{
    static const QStringList videos{QStringLiteral("avi"), QStringLiteral("mpg"), QStringLiteral("mpeg"),
                                    QStringLiteral("asf"), QStringLiteral("wmv")};
    return videos.contains(QFileInfo(fileName).suffix().toLower());
}

TVideoFrame::TVideoFrame(QWidget* parent) : QWidget(parent), timer_(new QTimer(this))
{
    setObjectName(QStringLiteral("VideoFrm"));
    timer_->setInterval(30);
    connect(timer_, &QTimer::timeout, this, &TVideoFrame::Tick);
}

TVideoFrame::~TVideoFrame()
{
    Close();
}

bool TVideoFrame::Open(const QString& fileName)
{
    Close();
    if (!reader_.Open(fileName))
        return false;
    reader_.SetLoop(true);
    fileName_ = fileName;
    if (reader_.GetFrame(0, frame_))
        picture_ = frame_.ToQImage();
    if (!picture_.isNull())
        resize(picture_.size());
    // The sound, when the file has any and it can be decoded.
    sound_ = MP.Open(fileName) && MP.SetTimeFormatMs();
    update();
    return true;
}

void TVideoFrame::Play()
{
    if (!reader_.Opened)
        return;
    reader_.LastFrame = -1;
    if (sound_) {
        MP.Stop();
        MP.Seek(0);
        // A player that refuses to start clears sound_, and PositionMs then goes by clock_.
        sound_ = MP.Play();
    }
    clock_.start();
    timer_->start();
}

void TVideoFrame::Stop()
{
    timer_->stop();
    if (sound_)
        MP.Stop();
}

bool TVideoFrame::Playing() const
{
    return timer_->isActive();
}

void TVideoFrame::Close()
{
    Stop();
    if (MP.Opened())
        MP.Close();
    sound_ = false;
    reader_.Close();
    fileName_.clear();
    picture_ = QImage();
    frame_ = Bitmap();
    update();
}

void TVideoFrame::SetColor(TColor color)
{
    color_ = color;
    update();
}

qint64 TVideoFrame::PositionMs()
{
    // Play starts clock_ together with the sound, so when the sound ends before the picture the
    // clock carries on from about the same place.
    if (sound_ && MP.Playing())
        return MP.GetPosition();
    return clock_.isValid() ? clock_.elapsed() : 0;
}

void TVideoFrame::Tick()
{
    if (!reader_.Opened)
        return;
    const qint64 at = PositionMs();
    // At least 1, so that a length of 0 still ends. With a length of 1200, a tick at 1215 shows
    // the frame for 1200 and then stops.
    const qint64 end = std::max(reader_.TimeLength, 1);
    if (reader_.GetFrameByTime(std::uint32_t(std::clamp<qint64>(at, 0, end)), frame_)) {
        picture_ = frame_.ToQImage();
        update();
    }
    // Played once: the last frame stays.
    if (at >= end)
        Stop();
}

void TVideoFrame::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), TColorBox::DisplayColor(color_));
    if (!picture_.isNull()) {
        // A 640 x 480 picture in a 400 x 400 panel is drawn 400 x 300, starting 50 pixels down.
        const QSize size = picture_.size().scaled(this->size(), Qt::KeepAspectRatio);
        p.drawImage(QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size), picture_);
    }
}
