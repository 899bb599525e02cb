/*
 * Runs playback through PlayOrSayWhy, which on failure hands the player's own ErrorText to
 * ShowCannotPlay, so that text must fit mid-sentence.
 */
#include "album/PlayFailure.h"

#include "album/qzPlayer.h"
#include "platform/MessageBox.h"

void ShowCannotPlay(QWidget* owner, const QString& reason)
{
    ShowMessage(owner, QStringLiteral("The music cannot be played: ") + reason + QStringLiteral("."), MsgIcon::Error);
}

bool PlayOrSayWhy(QWidget* owner, TqzPlayer& player)
{
    if (player.Play())
        return true;
    ShowCannotPlay(owner, player.ErrorText);
    return false;
}
