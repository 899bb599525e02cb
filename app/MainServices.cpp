/*
 * Holds small services shared by the windows: a common pair of progress callbacks, system queries
 * that answer no, tips limited in number, and spoken tips. Tip counts and the spoken-tip flag are
 * kept in the settings store.
 */
#include "app/MainServices.h"

#include "app/AppState.h"
#include "platform/Folders.h"
#include "app/Settings.h"
#include "app/qzPlayer.h"

#include <QFileInfo>

TMainWindowProgress& MainWindowProgress()
{
    static TMainWindowProgress progress;
    return progress;
}

bool IsWindowsVista() { return false; }
bool IsVistaOrLater() { return false; }
bool IsWin7OrLater() { return false; }

bool CanShowTips(const QString& tipName, int maxCount)
{
    // Asking counts as showing. With maxCount 3 the stored counts 0, 1 and 2 answer true and
    // become 1, 2 and 3; the next call answers false.
    const int shown = ReadRegInt(QStringLiteral("ToolTips"), tipName, 0);
    if (shown >= maxCount)
        return false;
    WriteRegInt(QStringLiteral("ToolTips"), tipName, shown + 1);
    return true;
}

bool PlaySoundTip(TqzPlayer& player, const QString& fileName)
{
    if (!UseSoundTip)
        return false;
    // The flag lives in the shared store so that two running instances do not
    // talk at once.
    if (ReadRegInt(AppSection, QStringLiteral("PlaySoundTiping"), 0) == 1)
        return false;
    const QString path = ProgramFolder() + QStringLiteral("soundtip/") + fileName;
    if (!QFileInfo(path).isFile())
        return false;
    if (player.Opened())
        player.Close();
    WriteRegInt(AppSection, QStringLiteral("PlaySoundTiping"), 1);
    const bool started = player.OpenMci(path, QStringLiteral("MPEGVideo")) && player.Play();
    // Cleared whether or not the sound started; left at 1 it would refuse later tips.
    WriteRegInt(AppSection, QStringLiteral("PlaySoundTiping"), 0);
    return started;
}

void TranslateForm(QWidget*) {}
