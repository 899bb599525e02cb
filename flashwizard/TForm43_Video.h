#pragma once
// Page 4's video panel: a video chosen as the opening plays here in place of
// the live preview, with its sound through the media player MP when the
// system has an output device. The picture keeps time by the player while it
// plays, otherwise by its own clock; it plays once and stays on its last
// frame. Errors of the player leave the panel as it was; nothing is shown.
#include "album/qzPlayer.h"
#include "media/VideoReader.h"
#include "platform/Bitmap.h"
#include "platform/DelphiMath.h"

#include <QElapsedTimer>
#include <QImage>
#include <QString>
#include <QWidget>

class QTimer;

class TVideoFrame : public QWidget {
public:
    explicit TVideoFrame(QWidget* parent);
    ~TVideoFrame() override;

    // Stops and closes what was open, then opens fileName and sizes the panel
    // to the video's picture. False (closed) when it does not open as a video.
    bool Open(const QString& fileName);
    // Plays from the start.
    void Play();
    // Stops playing; the picture stays.
    void Stop();
    // Stops, closes the file and forgets its name and picture.
    void Close();
    QString FileName() const { return fileName_; }
    bool Playing() const;

    // The colour around and behind the picture.
    void SetColor(TColor color);
    TColor Color() const { return color_; }
    // The picture shown; null before the first frame.
    const QImage& Picture() const { return picture_; }
    // One step of the frame timer: the frame due now, when it is a new one.
    void Tick();

    TqzPlayer MP;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qint64 PositionMs();

    TqzVideoReader reader_;
    QTimer* timer_;
    QElapsedTimer clock_;
    QString fileName_;
    Bitmap frame_;
    QImage picture_;
    TColor color_ = 0xFFFFFF;
    bool sound_ = false;
};

// True for the extensions the opening page plays as video (".avi", ".mpg",
// ".mpeg", ".asf", ".wmv", in any case).
bool IsOpeningVideoFile(const QString& fileName);
