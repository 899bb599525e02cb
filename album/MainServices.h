#pragma once
// Small services of the main window that dialogs and generators call while they
// work: taskbar progress, version tests, guided-tip counters, spoken tips.
#include <QString>

#include <cstdint>
#include <functional>

class QWidget;
class TqzPlayer;

// There is no taskbar progress object on Linux; these answer as an old Windows
// would, so every taskbar progress call is skipped.
bool IsWin7OrLater();

// The main window's progress bar with its taskbar progress, for long work of
// the forms it opens (the wizard rebuilding a loaded template's layer list).
// The main window installs both; without one they are not set.
struct TMainWindowProgress {
    std::function<void(int done, int total)> Show;   // shown at done of total
    std::function<void()> Hide;                      // hidden, taskbar progress off
};
TMainWindowProgress& MainWindowProgress();

// The main window's "Set the temporary file folder..." command, offered by the
// forms that find the temporary folder's drive short of space. The main window
// installs it; without one it is not set.
std::function<void()>& MainWindowTempFolderCommand();

// When freeBytes, the free space of the temporary folder's drive, is known
// (not negative) and below 1,000,000,000, asks whether to choose another
// temporary folder; true when the user answered Yes. Either answer lets the
// work go on: a smaller album still fits.
bool AskTempFolderSpace(QWidget* owner, std::int64_t freeBytes);

// True (and the counter raised) while the tip named tipName was shown fewer than
// maxCount times for this user.
bool CanShowTips(const QString& tipName, int maxCount);

// Plays a spoken tip from the "soundtip" folder beside the program, when spoken
// tips are on and no other instance is opening one. Returns true when playback started.
bool PlaySoundTip(TqzPlayer& player, const QString& fileName);

// Entries the forms call when they are created; they change nothing.
void TranslateForm(QWidget* form);
