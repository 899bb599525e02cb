/*
 * Gives forms and generators shared entry points to the main window and to per-user settings. The
 * two accessors return function-local statics whose callbacks start empty, so a caller tests one
 * before invoking it. Tip counts and the speaking flag live in the settings store and outlast a
 * call.
 */
#include "album/MainServices.h"

#include "album/AppState.h"
#include "platform/Folders.h"
#include "album/Settings.h"
#include "album/qzPlayer.h"
#include "platform/MessageBox.h"

#include <QFileInfo>

TMainWindowProgress& MainWindowProgress()
{
    static TMainWindowProgress progress;
    return progress;
}

std::function<void()>& MainWindowTempFolderCommand()
{
    static std::function<void()> command;
    return command;
}

bool AskTempFolderSpace(QWidget* owner, std::int64_t freeBytes)
{
    // 600000000 asks with the extra paragraph, 400000000 without it; 1000000000 or an unknown -1
    // returns false unasked.
    if (freeBytes < 0 || freeBytes >= 1000000000)
        return false;
    QString text = QStringLiteral(
        "The temporary folder where the remaining disk space is not large!\r\n\r\nIn order to ensure normal "
        "production of larger albums, we recommend that you re-set a folder as \"Quorvel Zeviz Udova Vavud\" store "
        "temporary files folder.\r\n\r\nDo you want to reset the Temp folder location?");
    if (freeBytes > 500000000)
        text += QStringLiteral("\r\n\r\n\r\n\r\nOf course, you are not setting also can continue to produce smaller album.");
    return ShowMessage(owner, text, MsgIcon::Question, MsgButtons::YesNo) == MsgResult::Yes;
}

bool IsWin7OrLater() { return false; }

bool CanShowTips(const QString& tipName, int maxCount)
{
    // With maxCount 2, stored counts 0 and 1 return true and become 1 and 2; after that nothing is
    // written.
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
    // Play runs only after a successful open, and the flag is cleared whichever step fails.
    const bool started = player.OpenMci(path, QStringLiteral("MPEGVideo")) && player.Play();
    WriteRegInt(AppSection, QStringLiteral("PlaySoundTiping"), 0);
    return started;
}

void TranslateForm(QWidget*) {}
