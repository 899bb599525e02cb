/*
 * Plays one music file for a preview button and keeps a track bar in step with it. Everything
 * hangs on whether the player has a file open: Toggle stops or starts by it, and the timer and
 * track bar handlers do nothing without it.
 */
#include "slideshow/MusicPreview.h"

#include "album/qzPlayer.h"
#include "album/PlayFailure.h"
#include "platform/MessageBox.h"

#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>

#include <cstdlib>

TMusicPreview::TMusicPreview(QWidget* owner, QPushButton* button, QSlider* trackBar, QTimer* timer,
                             const QString& listenText, const QString& stopText)
    : owner(owner), button(button), trackBar(trackBar), timer(timer), listenText(listenText), stopText(stopText),
      player(std::make_unique<TqzPlayer>())
{
}

TMusicPreview::~TMusicPreview() = default;

bool TMusicPreview::Listening() const
{
    return player->Opened();
}

void TMusicPreview::Stop()
{
    timer->stop();
    if (player->Opened()) {
        player->Stop();
        player->Close();
    }
    button->setText(listenText);
}

void TMusicPreview::Toggle(const QString& fileName)
{
    if (player->Opened()) {
        Stop();
        return;
    }
    if (fileName.isEmpty())
        return;
    if (!player->Open(fileName)) {
        ShowMessage(owner, QStringLiteral("Open the music file failed!"), MsgIcon::Error);
        return;
    }
    // Set before the length is read, so the bar counts in milliseconds.
    player->SetTimeFormatMs();
    {
        // Setting up the bar must not look like a user's move.
        const QSignalBlocker block(trackBar);
        trackBar->setMaximum(player->GetLength());
        trackBar->setValue(0);
    }
    if (!PlayOrSayWhy(owner, *player)) {
        player->Close();
        return;
    }
    button->setText(stopText);
    timer->start();
}

void TMusicPreview::TimerTick()
{
    if (!player->Opened())
        return;
    const QSignalBlocker block(trackBar);
    trackBar->setValue(player->GetPosition());
}

void TMusicPreview::TrackBarChanged()
{
    // With playback at 9,000, a bar at 10,000 is left alone, while one at 12,000 seeks.
    if (player->Opened() && std::abs(trackBar->value() - player->GetPosition()) > 1500)
        player->Seek(trackBar->value());
}
