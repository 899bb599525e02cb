#pragma once
// Every Play and Listen button says in the same words why the music cannot be
// heard (no sound device, a file the player cannot play), and stays stopped.
#include <QString>

class QWidget;
class TqzPlayer;

// "The music cannot be played: " + reason + "." as an error.
void ShowCannotPlay(QWidget* owner, const QString& reason);
// Plays the open file from where it stands; when that fails, says why and
// returns false.
bool PlayOrSayWhy(QWidget* owner, TqzPlayer& player);
