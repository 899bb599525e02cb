#pragma once
// The "Listen" button of the wizards' music pages: plays one music file
// through the audio player while a track bar follows the play position and
// moves it. The forms keep their own button, track bar and timer; this holds
// what they do with them.
#include <QString>

#include <memory>

class QPushButton;
class QSlider;
class QTimer;
class QWidget;
class TqzPlayer;

class TMusicPreview {
public:
    // listenText, stopText: the button's captions while stopped and while listening.
    TMusicPreview(QWidget* owner, QPushButton* button, QSlider* trackBar, QTimer* timer,
                  const QString& listenText = QStringLiteral("&Listen"),
                  const QString& stopText = QStringLiteral("&Stop"));
    ~TMusicPreview();
    TMusicPreview(const TMusicPreview&) = delete;
    TMusicPreview& operator=(const TMusicPreview&) = delete;

    // The button: stops while listening; otherwise plays fileName (nothing
    // when it is empty, that is no row selected). A file that does not open,
    // or a player that cannot play (no sound device), shows an error and
    // leaves the preview stopped.
    void Toggle(const QString& fileName);
    // Stops and closes the file; the button reads its listening caption again.
    void Stop();
    // The timer: the track bar takes the play position.
    void TimerTick();
    // The track bar moved: the player seeks there when it lies more than
    // 1,500 ms from the play position; smaller moves are the timer's own.
    void TrackBarChanged();

    bool Listening() const;
    TqzPlayer& Player() { return *player; }

private:
    QWidget* owner;
    QPushButton* button;
    QSlider* trackBar;
    QTimer* timer;
    QString listenText, stopText;
    std::unique_ptr<TqzPlayer> player;
};
